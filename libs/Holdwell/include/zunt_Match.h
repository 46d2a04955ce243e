// Predicates that the string functions take (trimming, searching): called once per
// character or value examined.
#pragma once

namespace zunt {

template <class T>
class MatchMethodT
{
public:
    virtual bool operator()(T value) const = 0;

protected:
    ~MatchMethodT() = default; // no virtual destructor: used by reference only
};

// The two-argument form: a value and what it is matched against.
template <class T1, class T2>
class MatchMethod2T
{
public:
    virtual bool operator()(T1 value1, T2 value2) const = 0;

protected:
    ~MatchMethod2T() = default; // no virtual destructor: used by reference only
};

// True for values equal to the stored one.
template <class T>
class MatchValueT : public MatchMethodT<T>
{
public:
    explicit MatchValueT(T value) : m_value(value) {}
    bool operator()(T value) const override { return value == m_value; }

private:
    T m_value;
};

// The answer of a plain function.
template <class T>
class MatchFuncT : public MatchMethodT<T>
{
public:
    using Function = bool (*)(T);
    explicit MatchFuncT(Function function) : m_function(function) {}
    bool operator()(T value) const override { return m_function(value); }

private:
    Function m_function;
};

} // namespace zunt
