"""Ctrl+C while the library works: Python would raise KeyboardInterrupt inside whichever
callback (a message, a progress step) runs next, where ctypes prints it and drops it, and the
call would return as if nothing had happened. Held back here instead, and raised as soon as the
library returns."""
from __future__ import annotations

import signal
import threading
from types import FrameType, TracebackType
from typing import Optional


class DeferredInterrupt:
    """Within the block, SIGINT is only noted (in the main thread, when Python's own handler is
    installed; a handler of the program's own stays as it is); on leaving, the handler is put
    back and KeyboardInterrupt raised if the signal came."""

    def __init__(self) -> None:
        self._previous: object = None
        self._installed = False
        self.interrupted = False

    def _note(self, _number: int, _frame: Optional[FrameType]) -> None:
        self.interrupted = True

    def __enter__(self) -> "DeferredInterrupt":
        if (threading.current_thread() is threading.main_thread()
                and signal.getsignal(signal.SIGINT) is signal.default_int_handler):
            self._previous = signal.signal(signal.SIGINT, self._note)
            self._installed = True
        return self

    def __exit__(self, kind: Optional[type[BaseException]], value: Optional[BaseException],
                 traceback: Optional[TracebackType]) -> None:
        if self._installed:
            signal.signal(signal.SIGINT, self._previous)  # type: ignore[arg-type]
        if self.interrupted and kind is None:
            raise KeyboardInterrupt
