#pragma once

// The number list's items as scripts and list runs read and write them.
class ScriptList {
public:
    virtual ~ScriptList() = default;
    virtual int count() const = 0;
    virtual double item(int index) const = 0;       // 0 <= index < count()
    virtual void set(int index, double value) = 0;  // index >= 0; at or past the end the list grows
};
