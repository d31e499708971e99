// Memory and string primitives.
