"""SIGINT (Ctrl-C) and SIGTERM during a program load: the load stops between words with the
board halted, and the signal then has its usual effect.

The program library catches both signals itself for the whole call ("stop_on_signals"), from
the reading of the program on, and leaves alone one the process ignores. A signal that comes
just before the call, while the library's catcher is not yet in place, reaches Python's
handler, which runs only once the C call has returned: by then the whole program would be on
the board. So for the whole call (in the main thread, where Python's handlers live) each signal
is also written to a socket (signal.set_wakeup_fd) that a watching thread reads, and that
thread asks the library to stop (ddspulse_program_request_stop): the load then stops before its
first write.
"""

import signal
import socket
import sys
import threading

CAUGHT = (signal.SIGINT, signal.SIGTERM)


def _watchable(number):
    # SIG_IGN: the process ignores it, so must the load; None: a handler Python did not set,
    # which it could not put back.
    return signal.getsignal(number) not in (signal.SIG_IGN, None)


class Watch:
    """Held around one load call: `signals` are the signals that arrived meanwhile, in order, and
    `requested` is true once a stop was asked of the library."""

    def __init__(self, request_stop):
        self._request_stop = request_stop
        self.signals = []
        self.requested = False
        self._thread = None

    def __enter__(self):
        if threading.current_thread() is not threading.main_thread():
            return self  # Python's handlers cannot be changed here; the library still catches
        self._watched = [number for number in CAUGHT if _watchable(number)]
        self._reader, self._writer = socket.socketpair()
        self._writer.setblocking(False)
        self._previous = {number: signal.signal(number, self._note) for number in self._watched}
        self._previous_wakeup = signal.set_wakeup_fd(self._writer.fileno(),
                                                     warn_on_full_buffer=False)
        self._thread = threading.Thread(target=self._watch, name="ddspulse load signals",
                                        daemon=True)
        self._thread.start()
        return self

    def _note(self, number, frame):
        self.signals.append(number)

    def _watch(self):
        while data := self._reader.recv(64):
            for number in data:
                if number in self._watched and not self.requested:
                    self.requested = True
                    self._request_stop(number)

    def __exit__(self, kind, error, trace):
        if self._thread is None:
            return False
        signal.set_wakeup_fd(self._previous_wakeup)
        self._writer.shutdown(socket.SHUT_WR)
        # Joining also runs the Python handlers of signals that arrived during the call, while
        # _note is still theirs.
        self._thread.join()
        for number, handler in self._previous.items():
            signal.signal(number, handler)
        self._reader.close()
        self._writer.close()
        return False


def deliver(number, message, error_type, **details):
    """Gives the signal `number` that stopped a load its usual effect, now that its previous
    handling is back: SIGINT raises KeyboardInterrupt when that is Python's handler; otherwise
    the signal is raised again (its default ends the process, after `message` on standard
    error). If its handler returns, error_type(message, **details) is raised."""
    handler = signal.getsignal(number)
    if number == signal.SIGINT and (handler is signal.default_int_handler or
                                    threading.current_thread() is not threading.main_thread()):
        interrupt = KeyboardInterrupt(message)
        for key, value in details.items():
            setattr(interrupt, key, value)
        raise interrupt
    if handler in (signal.SIG_DFL, None):
        sys.stderr.write(f"ddspulse: {message}\n")
        sys.stderr.flush()
    signal.raise_signal(number)
    raise error_type(message, **details)
