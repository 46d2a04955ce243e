// Scoped helpers that change a variable for the life of a block and undo the change
// when the block is left, by any path.
#pragma once

namespace zunt {

class TempAssignmentBase
{
public:
    // After Keep() the variable keeps its new value when the helper goes.
    void Keep() { m_keep = true; }
    bool IsKept() const { return m_keep; }

protected:
    TempAssignmentBase() = default;
    ~TempAssignmentBase() = default;

    bool m_keep = false;
};

// Saves the variable, assigns the new value, and puts the saved value back at the end
// unless Keep() was called.
template <class T, class U = T>
class TempAssignmentT : public TempAssignmentBase
{
public:
    TempAssignmentT(T& variable, const U& newValue) : m_variable(&variable), m_oldValue(variable)
    {
        variable = newValue;
    }
    ~TempAssignmentT()
    {
        if (!m_keep)
            *m_variable = m_oldValue;
    }
    TempAssignmentT(const TempAssignmentT&) = delete;
    TempAssignmentT& operator=(const TempAssignmentT&) = delete;

    const T& GetOldValue() const { return m_oldValue; }

private:
    T* m_variable;
    T m_oldValue;
};

// Adds 1 to the variable and subtracts it again at the end: counts nesting depths.
template <class T>
class TempIncrement
{
public:
    explicit TempIncrement(T& variable) : m_variable(&variable) { ++variable; }
    ~TempIncrement() { --*m_variable; }
    TempIncrement(const TempIncrement&) = delete;
    TempIncrement& operator=(const TempIncrement&) = delete;

private:
    T* m_variable;
};

using TempIncrementInt = TempIncrement<int>;

} // namespace zunt
