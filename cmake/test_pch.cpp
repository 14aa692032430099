// Only here so the test framework's precompiled header has a target to belong to.
