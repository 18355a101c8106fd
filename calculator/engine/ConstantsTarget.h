#pragma once

// What the keypad tells the constants table: the number mode changed (0 decimal ... 3 binary).
class ConstantsTarget {
public:
    virtual ~ConstantsTarget() = default;
    virtual void setMode(int mode) = 0;
};
