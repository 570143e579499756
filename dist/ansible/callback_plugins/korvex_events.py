# One JSON line on standard output for each thing that happens in a play, as it happens, for the
# fleet command to read: a play starting with its hosts, a task starting, a host's result of it (ok, failed, unreachable,
# skipped), and the closing recap. Only what the fleet needs of a result is kept.
from __future__ import absolute_import, division, print_function
__metaclass__ = type

DOCUMENTATION = '''
    name: korvex_events
    type: stdout
    short_description: one JSON line per play event, for korvex-cli fleet
    description:
      - Writes each task start, each host's task result and the recap as one JSON object a line.
'''

import json
import sys
import time

from ansible.plugins.callback import CallbackBase

# The members of a result worth a line; the rest (module arguments, facts) are left out.
KEPT = ('rc', 'msg', 'stdout', 'stderr', 'changed', 'skip_reason', 'unreachable')
# Standard output only of the tasks that run korvex-cli: its JSON document.
RUNS = ('ansible.builtin.script', 'ansible.builtin.command', 'script', 'command')


class CallbackModule(CallbackBase):
    CALLBACK_VERSION = 2.0
    CALLBACK_TYPE = 'stdout'
    CALLBACK_NAME = 'korvex_events'

    def _emit(self, event, **members):
        members['event'] = event
        members['time'] = time.time()
        sys.stdout.write(json.dumps(members, sort_keys=True, default=str) + '\n')
        sys.stdout.flush()

    def _result(self, event, result):
        kept = {k: result._result[k] for k in KEPT if k in result._result}
        if result._task.action not in RUNS:
            kept.pop('stdout', None)
        if isinstance(kept.get('stderr'), str):
            kept['stderr'] = kept['stderr'][-2000:]
        self._emit(event, host=result._host.get_name(), task=result._task.get_name(),
                   action=result._task.action, **kept)

    def v2_playbook_on_play_start(self, play):
        # The play's hosts after --limit, so the fleet can count them before any has answered.
        try:
            hosts = play.get_variable_manager()._inventory.get_hosts(play.hosts)
            self._emit('play', hosts=[h.get_name() for h in hosts])
        except Exception:  # a private interface of Ansible's: without it, no count
            self._emit('play')

    def v2_playbook_on_task_start(self, task, is_conditional):
        self._emit('task', task=task.get_name(), action=task.action)

    def v2_runner_on_start(self, host, task):
        self._emit('start', host=host.get_name(), task=task.get_name())

    def v2_runner_on_ok(self, result):
        self._result('ok', result)

    def v2_runner_on_failed(self, result, ignore_errors=False):
        self._result('failed', result)

    def v2_runner_on_unreachable(self, result):
        self._result('unreachable', result)

    def v2_runner_on_skipped(self, result):
        self._result('skipped', result)

    def v2_playbook_on_stats(self, stats):
        hosts = sorted(stats.processed.keys())
        self._emit('recap', hosts={h: stats.summarize(h) for h in hosts})
