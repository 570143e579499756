// `korvex-cli fleet -i INVENTORY`: runs the role's playbook with ansible-playbook, reads the
// korvex_events callback's lines as hosts finish, turns each host's events into its outcome, and
// shows the fleet's report. Ctrl-C stops the playbook and runs cleanup.yml on every host.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>

#include "cli/host/ExitStatus.h"
#include "cli/host/StandardOutput.h"
#include "cli/modes/Fleet.h"
#include "helpers/HelperVarnask.h"
#include "platform/files/FileStream.h"
#include "platform/files/Folders.h"
#include "platform/os/ChildProcess.h"
#include "platform/os/Interruption.h"
#include "platform/os/UtcTime.h"
#include "platform/values/Random.h"
#include "platform/values/WallTime.h"
#include "reports/FleetReports.h"
#include "reports/RunDocument.h"

namespace korvex {
namespace {

using json = nlohmann::ordered_json;

const char* const kRunTasks[] = {"Run korvex-cli", "Run the installed korvex-cli"};
const std::string kUnreachablePrefix = "Make sure this host can be reached over ssh: ";

// A task of the role is named "korvex : <name>".
bool IsRunTask(const std::string& task) {
  const std::string name = task.substr(task.rfind(" : ") == std::string::npos ? 0 : task.rfind(" : ") + 3);
  return name == kRunTasks[0] || name == kRunTasks[1];
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

// "20261231T201500Z-3f2a": the moment and four random hex digits.
std::string NewRunId() {
  const std::tm utc = UtcCalendarTime(std::time(nullptr));
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
  Randomize();
  char suffix[8];
  std::snprintf(suffix, sizeof suffix, "-%04x", static_cast<unsigned>(Random(0x10000)));
  return std::string(text) + suffix;
}

// The last line of `text` that holds more than blanks.
std::string LastLine(const std::string& text) {
  std::size_t end = text.size();
  while (end > 0) {
    const std::size_t start = text.rfind('\n', end - 1);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    const std::string line = text.substr(from, end - from);
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
    if (start == std::string::npos) break;
    end = start;
  }
  return "";
}

// What the events said about one host so far.
struct HostState {
  bool run_started = false;
  bool done = false;
  FleetHost host;
};

class FleetRun {
 public:
  FleetRun(const FleetRunOptions& options, std::string run_id, std::string output,
           std::string share)
      : options_(options), run_id_(std::move(run_id)), output_(std::move(output)),
        share_(std::move(share)) {}

  // One event line of korvex_events.
  void Take(const json& event) {
    const std::string kind = event.value("event", "");
    if (kind == "play" && event.contains("hosts") && event["hosts"].is_array()) {
      planned_ = event["hosts"].size();
      return;
    }
    if (kind != "ok" && kind != "failed" && kind != "unreachable" && kind != "start") return;
    const std::string name = event.value("host", "");
    const std::string task = event.value("task", "");
    if (name.empty()) return;
    if (states_.count(name) == 0) order_.push_back(name);
    HostState& state = states_[name];
    state.host.name = name;
    if (state.done) return;
    if (kind == "start") {
      state.run_started = state.run_started || IsRunTask(task);
      return;
    }
    const std::string msg = event.value("msg", json("")).is_string() ? event.value("msg", "") : "";
    if (kind == "unreachable") {
      std::string cause = msg;
      if (const std::size_t at = cause.find(kUnreachablePrefix); at != std::string::npos) {
        cause = cause.substr(at + kUnreachablePrefix.size());
      }
      Finish(state, state.run_started ? "dropped off" : "unreachable",
             state.run_started ? DropOffCause(cause) : cause);
    } else if (IsRunTask(task) && kind == "ok") {
      TakeRun(state, event);
    } else if (kind == "failed" && IsRunTask(task) && !event.contains("rc")) {
      Finish(state, "dropped off", DropOffCause(msg));
    } else if (kind == "failed") {
      const std::string stderr_line = LastLine(event.value("stderr", json("")).is_string()
                                                   ? event.value("stderr", "")
                                                   : "");
      Finish(state, "failed", stderr_line.empty() ? msg : stderr_line);
    }
  }

  // The hosts in the order they were first heard of, those without an outcome given `status`.
  std::vector<FleetHost> Hosts(const std::string& status, const std::string& cause) {
    std::vector<FleetHost> hosts;
    for (const std::string& name : order_) {
      HostState& state = states_[name];
      if (!state.done) state.host = {name, status, cause, {}, {}, {}, {}};
      hosts.push_back(state.host);
    }
    return hosts;
  }

  std::size_t Unfinished() const {
    std::size_t count = 0;
    for (const auto& [name, state] : states_) count += state.done ? 0 : 1;
    return count;
  }

 private:
  std::string DropOffCause(const std::string& cause) const {
    // The run's folder is under the fleet's own temp path, when it gave one (vars.json has it).
    const bool own_path = options_.shared || std::any_of(options_.run.begin(), options_.run.end(),
                                                         [](const auto& v) { return v.first == "korvex_temp_path"; });
    return cause + "; its run may still be going: when the host is back, ansible-playbook -i " +
           options_.inventory + " " + share_ + "/cleanup.yml -e korvex_run_id=" + run_id_ +
           (own_path ? " -e @" + output_ + "/vars.json" : "");
  }

  void TakeRun(HostState& state, const json& event) {
    const int rc = event.value("rc", -1);
    const std::string out = event.value("stdout", json("")).is_string() ? event.value("stdout", "") : "";
    const json document = json::parse(out, nullptr, false);
    const bool is_document = document.is_object() && document.contains("phases");
    if (is_document) WriteNewFile(output_ + "/hosts/" + state.host.name + ".json", out);
    if (rc == 124) {
      Finish(state, "timed out",
             "the run went past --run-timeout " + std::to_string(options_.run_timeout) +
                 " s and was interrupted");
    } else if (is_document) {
      state.host = HostFromDocument(state.host.name, document);
      Finish(state, state.host.status, state.host.cause);
    } else {
      const std::string err = event.value("stderr", json("")).is_string() ? event.value("stderr", "") : "";
      const std::string line = LastLine(err);
      Finish(state, "failed",
             line.find("error while loading shared libraries") != std::string::npos
                 ? "korvex-cli can't start here: " + line
                 : line.empty() ? "korvex-cli exited with " + std::to_string(rc) : line);
    }
  }

  void Finish(HostState& state, const std::string& status, const std::string& cause) {
    state.done = true;
    state.host.status = status;
    state.host.cause = status == "ok" ? "" : Trimmed(cause);
    ++finished_;
    std::string line = "[" + std::to_string(finished_) +
                       (planned_ >= finished_ ? "/" + std::to_string(planned_) : "") + "] " +
                       state.host.name + ": " + status;
    if (status != "ok") {
      line += ": " + state.host.cause;
    } else if (!state.host.phases.empty()) {
      line += ", " + state.host.phases.front().label + " " +
              std::to_string(static_cast<long>(state.host.phases.front().statistics.mean)) + " MB/s";
    }
    std::fprintf(stderr, "%s\n", line.c_str());
  }

  const FleetRunOptions& options_;
  std::string run_id_;
  std::string output_;
  std::string share_;
  std::map<std::string, HostState> states_;
  std::vector<std::string> order_;
  std::size_t finished_ = 0;
  std::size_t planned_ = 0;  // the play's hosts, once it has said
};

const std::string kControlRoot = "/tmp";
const std::string kControlPrefix = "korvex-fleet-";

// Closes the ControlPersist masters of each control folder and removes it.
void CloseControlFolders(const std::vector<std::string>& folders, const std::string& log) {
  if (folders.empty()) return;
  std::vector<std::string> argv = {
      "sh", "-c",
      "for d in \"$@\"; do for s in \"$d\"/*; do [ -S \"$s\" ] && timeout 5 ssh -O exit "
      "-o ControlPath=\"$s\" x 2>/dev/null; done; rm -rf \"$d\"; done",
      "sh"};
  argv.insert(argv.end(), folders.begin(), folders.end());
  ChildProcess(argv, {}, log).Wait();
}

// Names the fleet command's process, then the process groups of its playbooks, in the control
// folder's "owner" file.
void WriteOwner(const std::string& control, const std::vector<int>& groups) {
  std::ofstream owner(control + "/owner", std::ios::trunc);
  owner << ThisProcessId() << "\n";
  for (const int group : groups) owner << group << "\n";
}

// This user's control folders of fleet commands that are gone (killed, so they could not close
// them): each names its command's process in its "owner" file. A playbook the command left going
// is stopped first (SIGINT, as Ctrl-C would; SIGKILL after 5 s), or it would make the folder
// again.
std::vector<std::string> StaleControlFolders() {
  std::vector<std::string> stale;
  for (const std::string& name : ListSubfolders(kControlRoot)) {
    const std::string folder = kControlRoot + "/" + name;
    if (name.rfind(kControlPrefix, 0) != 0 || !IsOwnFolder(folder)) continue;
    std::ifstream owner(folder + "/owner");
    int pid = 0, group = 0;
    if (!(owner >> pid) || pid <= 0 || !ProcessGone(pid)) continue;
    while (owner >> group) EndProcessGroup(group, 5000);
    stale.push_back(folder);
  }
  return stale;
}

json VarsOf(const FleetRunOptions& options, const std::string& run_id) {
  json vars = {{"korvex_run_id", run_id},
               {"korvex_results", ""},
               {"korvex_become", options.become},
               {"korvex_run_throttle", options.sequential ? 1 : 0},
               {"korvex_run_timeout", options.run_timeout}};
  vars["korvex_cli"] = options.installed ? "" : options.korvex_cli.empty() ? ExecutablePath() : options.korvex_cli;
  if (options.shared) {
    // One moment for every host, to the millisecond; the shared folder is each host's own
    // korvex_shared_path unless --temp-path names one for all (it comes next, and wins).
    const std::int64_t ms = WallClockNs() / 1'000'000 + std::int64_t{options.start_lead} * 1000;
    vars["korvex_start_at"] =
        "@" + std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 + 1000).substr(1);
    vars["korvex_temp_path"] = "{{ korvex_shared_path }}";
  }
  for (const auto& [name, value] : options.run) {
    if (value == "true" || value == "false") {
      vars[name] = value == "true";
    } else {
      vars[name] = value;
    }
  }
  return vars;
}

// The folder of the role and playbooks, installed beside this program.
std::string ShareFolder() {
  const std::string exe = ExecutablePath();
  return exe.substr(0, exe.rfind('/')) + "/../share/korvex/ansible";
}

// ansible-playbook as the fleet runs it: its environment (the events callback, timeouts, ssh's
// control sockets in a folder of this command's own) and its command lines.
struct Ansible {
  Ansible(const FleetRunOptions& options, const std::string& control)
      : options(options), share(ShareFolder()), control(control) {
    environment = {
        {"ANSIBLE_STDOUT_CALLBACK", "korvex_events"},
        {"ANSIBLE_CALLBACK_PLUGINS", share + "/callback_plugins"},
        {"ANSIBLE_TIMEOUT", std::to_string(options.ssh_timeout)},
        {"ANSIBLE_SSH_EXTRA_ARGS", "-o ServerAliveInterval=" + std::to_string(options.ssh_timeout) +
                                       " -o ServerAliveCountMax=3"},
        {"ANSIBLE_SSH_CONTROL_PATH_DIR", control},
        {"ANSIBLE_RETRY_FILES_ENABLED", "False"},
        {"ANSIBLE_NOCOLOR", "1"},
        // Ansible refuses to start under a locale whose encoding is not UTF-8 (LC_ALL=C).
        {"LC_ALL", "C.UTF-8"}};
    // Pipelining and the free strategy, unless the user's environment says otherwise.
    if (std::getenv("ANSIBLE_PIPELINING") == nullptr) environment.emplace_back("ANSIBLE_PIPELINING", "True");
    if (std::getenv("ANSIBLE_STRATEGY") == nullptr) environment.emplace_back("ANSIBLE_STRATEGY", "free");
  }

  std::vector<std::string> Argv(const std::string& playbook, const std::vector<std::string>& extra) const {
    std::vector<std::string> argv = {"ansible-playbook", "-i", options.inventory,
                                     "-f", std::to_string(options.forks > 0 ? options.forks : 50)};
    if (!options.limit.empty()) argv.insert(argv.end(), {"--limit", options.limit});
    argv.insert(argv.end(), extra.begin(), extra.end());
    argv.push_back(share + "/" + playbook);
    return argv;
  }

  const FleetRunOptions& options;
  std::string share;
  std::string control;
  std::vector<std::pair<std::string, std::string>> environment;
};

// Makes the control folder of this command (the command's id in its name), naming this process
// its owner, and closes those of commands that were killed; false when it can't be made.
bool MakeControlFolder(const std::string& control, const std::string& log) {
  if (!CreateFolders(control)) return false;
  // A fleet command killed (SIGKILL) can't close its folder: the next one does.
  WriteOwner(control, {});
  CloseControlFolders(StaleControlFolders(), log);
  return true;
}

// A playbook whose every host ends in one debug message that starts with `marker` (or fails, or
// is unreachable): "HOST: " and what `tell` makes of the message's words after the marker, or
// `failed` and the failure, on standard output as each host ends. Exit 0 when every host gave the message, 3
// when some did not, 1 when ansible-playbook reached none.
int RunPerHost(const FleetRunOptions& options, const std::string& playbook,
               const std::vector<std::string>& extra, const std::string& marker,
               const std::string& failed,
               const std::function<std::string(const std::string&)>& tell) {
  const std::string control = kControlRoot + "/" + kControlPrefix + NewRunId();
  const std::string log = control + "/ansible.log";
  if (!MakeControlFolder(control, "/dev/null")) {
    std::fprintf(stderr, "korvex-cli fleet: cannot make the folder %s\n", control.c_str());
    return kExitFailed;
  }
  const Ansible ansible(options, control);
  std::map<std::string, std::string> outcomes;  // host: "" for done, else its failure
  std::size_t hosts = 0;
  {
    ChildProcess play(ansible.Argv(playbook, extra), ansible.environment, log);
    std::string line;
    while (play.ReadLine(line) == ChildProcess::Read::Line) {
      const json event = json::parse(line, nullptr, false);
      if (!event.is_object()) continue;
      const std::string kind = event.value("event", ""), host = event.value("host", "");
      const std::string msg = event.value("msg", json("")).is_string() ? event.value("msg", "") : "";
      if (host.empty() || outcomes.count(host) != 0) continue;
      std::string text;
      if (kind == "ok" && msg.rfind(marker + " ", 0) == 0) {
        outcomes[host] = "";
        text = tell(msg.substr(marker.size() + 1));
      } else if (kind == "unreachable") {
        const std::size_t at = msg.find(kUnreachablePrefix);
        outcomes[host] = "unreachable: " + Trimmed(at == std::string::npos ? msg : msg.substr(at + kUnreachablePrefix.size()));
        text = outcomes[host];
      } else if (kind == "failed") {
        const std::string err = LastLine(event.value("stderr", json("")).is_string() ? event.value("stderr", "") : "");
        outcomes[host] = failed + ": " + Trimmed(err.empty() ? msg : err);
        text = outcomes[host];
      } else {
        continue;
      }
      ++hosts;
      WriteOutput(host + ": " + text + "\n");
    }
    play.Wait();
  }
  std::size_t bad = 0;
  for (const auto& [host, outcome] : outcomes) bad += outcome.empty() ? 0 : 1;
  if (hosts == 0) {
    std::fprintf(stderr, "korvex-cli fleet: ansible-playbook reached no host:\n%s",
                 ReadWholeFile(log).c_str());
  }
  CloseControlFolders({control}, "/dev/null");
  return hosts == 0 ? kExitFailed : bad > 0 ? kExitSomeHostsFailed : kExitDone;
}

// `fleet --check`: the role in check mode, which only looks: the host is reachable, its test
// folder is there and writable, with room for the run.
int RunFleetCheck(const FleetRunOptions& options, const std::string& vars_file) {
  return RunPerHost(options, "playbook.yml", {"--check", "-e", "@" + vars_file}, "korvex-ready", "not ready",
                    [](const std::string& words) {
                      // "<free bytes> <needed bytes>"
                      const auto size = [](const std::string& number) {
                        return FormatSize(std::strtoll(number.c_str(), nullptr, 10));
                      };
                      return "ready, " + size(words.substr(0, words.find(' '))) + " free, " +
                             size(words.substr(words.find(' ') + 1)) + " needed";
                    });
}

}  // namespace

int RunFleetCleanup(const FleetRunOptions& options) {
  std::vector<std::string> extra = {"-e", std::string("korvex_become=") + (options.become ? "true" : "false")};
  if (!options.run_id.empty()) extra.insert(extra.end(), {"-e", "korvex_run_id=" + options.run_id});
  try {
    return RunPerHost(options, "cleanup.yml", extra, "korvex-cleaned", "failed", [](const std::string& words) {
      // "<stopped|killed|none> <folders>"
      const std::string stopped = words.substr(0, words.find(' '));
      const std::string folders = words.substr(words.find(' ') + 1);
      if (stopped == "none" && folders == "0") return std::string("nothing left");
      std::string text = stopped == "none" ? "" : stopped + " korvex-cli, ";
      return text + "removed " + folders + (folders == "1" ? " folder" : " folders");
    });
  } catch (...) {
    return ShowFailure("korvex-cli fleet cleanup: ").code;
  }
}

int RunFleetPlaybook(const FleetRunOptions& options) {
  const std::string run_id = NewRunId();
  const std::string output = options.output.empty() ? "korvex-fleet-" + run_id : options.output;
  try {
    // ssh's control sockets, in a folder of a short name (a socket's path has 108 bytes at most).
    const std::string control = kControlRoot + "/" + kControlPrefix + run_id;
    if (!CreateFolders(output + "/hosts") || !MakeControlFolder(control, output + "/ansible.log")) {
      std::fprintf(stderr, "korvex-cli fleet: cannot make the folders %s and %s\n",
                   output.c_str(), control.c_str());
      return kExitFailed;
    }
    const Ansible ansible(options, control);
    const std::string share = ansible.share;
    const auto& environment = ansible.environment;
    const auto playbook_argv = [&](const std::string& playbook, const std::vector<std::string>& extra) {
      return ansible.Argv(playbook, extra);
    };
    const json vars = VarsOf(options, run_id);
    WriteNewFile(output + "/vars.json", DocumentText(vars));
    if (options.check) {
      const int code = RunFleetCheck(options, output + "/vars.json");
      CloseControlFolders({control}, output + "/ansible.log");
      return code;
    }
    const std::string how = options.shared ? "shared, starting at " +
                                                 WallTimeText(*ParseWallTime(vars["korvex_start_at"]))
                            : options.sequential ? "one host after another"
                                                 : "at once";
    std::fprintf(stderr, "Fleet run %s from %s, %s; results in %s/\n", run_id.c_str(),
                 options.inventory.c_str(), how.c_str(), output.c_str());
    CatchInterruptions();
    FleetRun run(options, run_id, output, share);
    const auto started = std::chrono::steady_clock::now();
    bool interrupted = false;
    int status = 0;
    {
      ChildProcess playbook(playbook_argv("playbook.yml", {"-e", "@" + output + "/vars.json"}),
                            environment, output + "/ansible.log");
      WriteOwner(control, {playbook.Pid()});
      std::FILE* events = std::fopen((output + "/events.jsonl").c_str(), "w");
      std::string line;
      for (;;) {
        const ChildProcess::Read read = playbook.ReadLine(line);
        if (read == ChildProcess::Read::End) break;
        if (read == ChildProcess::Read::Interrupted) {
          interrupted = true;
          break;
        }
        if (events != nullptr) std::fprintf(events, "%s\n", line.c_str());
        const json event = json::parse(line, nullptr, false);
        if (event.is_object()) run.Take(event);
      }
      if (events != nullptr) std::fclose(events);
      if (interrupted) {
        std::fprintf(stderr, "Interrupted: stopping the runs on %zu hosts and cleaning every host\n",
                     run.Unfinished());
        playbook.Interrupt();
      }
      status = playbook.Wait();
    }
    if (interrupted) {
      ClearInterruption();
      ChildProcess cleanup(playbook_argv("cleanup.yml", {"-e", "@" + output + "/vars.json"}),
                           environment, output + "/ansible.log");
      std::string line;
      while (cleanup.ReadLine(line) == ChildProcess::Read::Line) {
      }
      cleanup.Wait();
    }
    // No ControlPersist master outlives the fleet.
    CloseControlFolders({control}, output + "/ansible.log");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::vector<FleetHost> hosts =
        interrupted ? run.Hosts("interrupted", "stopped by Ctrl-C on the controller")
                    : run.Hosts("failed", "no result from ansible-playbook (see " + output + "/ansible.log)");
    if (hosts.empty()) {
      std::fprintf(stderr, "korvex-cli fleet: ansible-playbook reached no host (exit %d; see %s/ansible.log)\n",
                   status, output.c_str());
      return kExitFailed;
    }
    const json about = {{"run_id", run_id},
                        {"inventory", options.inventory},
                        {"limit", options.limit.empty() ? json(nullptr) : json(options.limit)},
                        {"mode", options.shared ? "shared" : "independent"},
                        {"order", options.sequential ? "sequential" : "parallel"},
                        {"seconds", seconds}};
    const FleetResults results = JudgeFleet(hosts);
    WriteNewFile(output + "/fleet.json", DocumentText(FleetDocument(results, about)));
    const int code = ShowFleetReport(std::move(hosts), options.report, about);
    return interrupted ? kExitSignalBase + 2 : code;
  } catch (...) {
    return ShowFailure("korvex-cli fleet: ").code;
  }
}

}  // namespace korvex
