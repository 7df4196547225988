"""Objects whose Python code runs in the middle of a C++ walk: a hook that fires when it is told,
and tags and names that fire it when they are hashed, compared or written as text."""


class Hook:
    """Runs `act` when called, once armed, at most `times` times (not from inside `act`)."""

    def __init__(self, act, times=1, armed=False):
        self.act, self.times, self.fired, self.armed, self.busy = act, times, 0, armed, False

    def __call__(self):
        if self.armed and not self.busy and self.fired < self.times:
            self.fired += 1
            self.busy = True
            try:
                self.act()
            finally:
                self.busy = False


class _Hooked:
    """Runs its hook whenever one of the operations `on` is done to it: "hash", "eq" and, for a
    tag, "str"; the value is that of the base type."""

    def __new__(cls, value, hook, on=("hash", "eq", "str")):
        obj = super().__new__(cls, value)
        obj.hook, obj.on = hook, frozenset(on)
        return obj

    def _fire(self, op):
        if op in self.on:
            self.hook()

    def __hash__(self):
        self._fire("hash")
        return super().__hash__()

    def __eq__(self, other):
        self._fire("eq")
        return super().__eq__(other)


class Tag(_Hooked, int):
    """An int tag that runs its hook when hashed, compared or written as text, as `on` says."""

    def __str__(self):
        self._fire("str")
        return int.__repr__(self)

    __repr__ = __str__
    __format__ = lambda self, format_spec: str(self)  # noqa: E731


class Name(_Hooked, str):
    """A keyword name, colour or trace name that runs its hook when hashed or compared."""
