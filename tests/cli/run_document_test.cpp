// The JSON edge of a run's results: the document written from them, member by member in its
// fixed order, and the run read back from a document or a history line as it was written.
#include <gtest/gtest.h>

#include "reports/RunDocument.h"
#include "reports/StoredRun.h"
#include "tests/support/TempDir.h"

namespace korvex::test {
namespace {

// A failed run on a drive the system describes, with its temp folder gone.
RunResults Results() {
  RunResults results;
  results.inputs = {"/t/test.bin", "/t/write_test.tmp", "4K", "2", "1", true, false, {}, ""};
  results.facts.started = "2024-05-01T12:34:56Z";
  results.facts.host = "box";
  results.facts.kernel = "Linux 6.1.0";
  FileSystemFacts drive{
      "ext4", "/", "/dev/sda1", "", BlockDevice{"sda1", "sda", "Disk 1", 1000, true}, 500};
  results.facts.test_file = {"/t/test.bin", drive};
  results.facts.temp_folder = {"/gone", std::nullopt};
  results.notes = {"Note: one"};
  results.phases = {
      {"TFileStream read",
       4096,
       {{1, 100000, 2000000, 50, 47.6837158203125, 1.0},
        {2, 50000, 1000000, 50, 47.6837158203125, 0.5}},
       PhaseResults::Average{1.5, 50, 47.6837158203125}},
      {"AssignFile() read", 4096, {}, std::nullopt},
  };
  results.error = "Cannot read file \"/t/test.bin\". Input/output error.";
  results.cause = "Input/output error";
  return results;
}

TEST(RunDocumentTest, MembersInTheirOrder) {
  EXPECT_EQ(DocumentText(RunDocument(Results())), R"({
  "inputs": {
    "test_file": "/t/test.bin",
    "temp_file": "/t/write_test.tmp",
    "buffer_size": "4K",
    "passes": "2",
    "raw_size": "1",
    "write_test": true,
    "uncached": false
  },
  "metadata": {
    "tool": "korvex-cli",
    "version": ")" KORVEX_VERSION R"(",
    "started": "2024-05-01T12:34:56Z",
    "host": "box",
    "kernel": "Linux 6.1.0",
    "cache_mode": "cached",
    "test_file": {
      "path": "/t/test.bin",
      "file_system": {
        "type": "ext4",
        "mount_point": "/",
        "source": "/dev/sda1",
        "in_memory": false,
        "device": {
          "name": "sda1",
          "disk": "sda",
          "model": "Disk 1",
          "size_bytes": 1000,
          "rotational": true
        },
        "free_bytes": 500
      }
    },
    "temp_folder": {
      "path": "/gone",
      "file_system": null
    }
  },
  "notes": [
    "Note: one"
  ],
  "phases": [
    {
      "label": "TFileStream read",
      "buffer_size": 4096,
      "passes": [
        {
          "pass": 1,
          "bytes": 100000,
          "nanoseconds": 2000000,
          "mb_per_s": 50.0,
          "mib_per_s": 47.6837158203125,
          "test_file_cached": 1.0
        },
        {
          "pass": 2,
          "bytes": 50000,
          "nanoseconds": 1000000,
          "mb_per_s": 50.0,
          "mib_per_s": 47.6837158203125,
          "test_file_cached": 0.5
        }
      ],
      "average": {
        "milliseconds": 1.5,
        "mb_per_s": 50.0,
        "mib_per_s": 47.6837158203125
      },
      "statistics": {
        "passes": 2,
        "mean": 50.0,
        "median": 50.0,
        "stddev": 0.0,
        "min": 50.0,
        "max": 50.0,
        "relative_spread": 0.0,
        "interval_95": [
          50.0,
          50.0
        ],
        "warning": "few"
      }
    },
    {
      "label": "AssignFile() read",
      "buffer_size": 4096,
      "passes": []
    }
  ],
  "error": "Cannot read file \"/t/test.bin\". Input/output error.",
  "cause": "Input/output error"
}
)");
}

// A sweep names its sizes in place of a buffer size, and its chart; a drive that tells neither
// its size nor whether it spins, and a file system free space unknown, give nulls; a run that
// went well has neither error nor cause.
TEST(RunDocumentTest, SweepInputsAndUnknownFacts) {
  RunResults results = Results();
  results.inputs.sweep = SweepInputs{512, 4096, true};
  results.inputs.chart = "c.svg";
  results.facts.test_file.file_system->device = BlockDevice{"dm-0", "dm-0", "", -1, std::nullopt};
  results.facts.test_file.file_system->free_bytes = -1;
  results.facts.test_file.file_system->in_memory = "tmpfs";
  results.error.clear();
  results.cause.clear();
  const nlohmann::ordered_json document = RunDocument(results);
  EXPECT_EQ(document["inputs"].dump(),
            R"({"test_file":"/t/test.bin","temp_file":"/t/write_test.tmp","passes":"2",)"
            R"("raw_size":"1","write_test":true,"uncached":false,)"
            R"("sweep":{"from":512,"to":4096,"all_methods":true},"chart":"c.svg"})");
  EXPECT_EQ(document["metadata"]["test_file"]["file_system"].dump(),
            R"({"type":"ext4","mount_point":"/","source":"/dev/sda1","in_memory":true,)"
            R"("device":{"name":"dm-0","disk":"dm-0","model":"","size_bytes":null,)"
            R"("rotational":null},"free_bytes":null})");
  EXPECT_FALSE(document.contains("error"));
  EXPECT_FALSE(document.contains("cause"));
}

// Read back from the printed document and from a history line, each phase has its label, buffer
// size and pass rates as written, to the last bit, and the inputs and metadata are described
// member by member.
TEST(RunDocumentTest, ReadBackAsWritten) {
  TempDir dir;
  RunResults results = Results();
  results.phases[0].passes[0].mb_per_s = 0.1 + 0.2;
  const nlohmann::ordered_json document = RunDocument(results);
  WriteFile(dir.File("run.json"), DocumentText(document));
  WriteFile(dir.File("h.jsonl"), "{\"phases\": []}\n\n" + DocumentLine(document));
  for (const std::string& name : {dir.File("run.json"), dir.File("h.jsonl") + ":3"}) {
    SCOPED_TRACE(name);
    const StoredRun run = LoadStoredRun(name);
    ASSERT_EQ(run.phases.size(), 2u);
    EXPECT_EQ(run.phases[0].label, "TFileStream read");
    EXPECT_EQ(run.phases[0].buffer_size, 4096);
    EXPECT_EQ(run.phases[0].rates, (std::vector<double>{0.1 + 0.2, 50}));
    EXPECT_EQ(run.phases[1].label, "AssignFile() read");
    EXPECT_TRUE(run.phases[1].rates.empty());
    // The 7 inputs; the tool, version, time, host, kernel and cache mode, then the test file's
    // path, its file system's 4 facts, its device's 5 and its free space, and the temp folder's 2.
    ASSERT_EQ(run.described.size(), 7u + 6u + 1u + 4u + 5u + 1u + 2u);
    using Member = std::pair<std::string, std::string>;
    EXPECT_EQ(run.described[0], Member("inputs.test_file", "\"/t/test.bin\""));
    EXPECT_EQ(run.described[6], Member("inputs.uncached", "false"));
    EXPECT_EQ(run.described[7], Member("metadata.tool", "\"korvex-cli\""));
    EXPECT_EQ(run.described[20],
              Member("metadata.test_file.file_system.device.model", "\"Disk 1\""));
    EXPECT_EQ(run.described.back(), Member("metadata.temp_folder.file_system", "null"));
  }
}

}  // namespace
}  // namespace korvex::test
