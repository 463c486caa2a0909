#pragma once

// Plain pass/fail bookkeeping for a test program that cannot use Qt Test: each
// rule is checked many times by one thread and keeps its first violation.

#include <cstdio>
#include <string>
#include <vector>

class Rule
{
public:
    explicit Rule(std::string name) : name(std::move(name)) {}

    // `broken` describes the violation, or is empty when the rule holds.
    void check(const std::string &broken)
    {
        ++checks;
        if (broken.empty())
            return;
        if (violations++ == 0)
            firstViolation = broken;
    }

    void check(bool holds, const std::string &whenBroken) { check(holds ? std::string() : whenBroken); }

    // A rule that was never checked proves nothing and counts as failed.
    bool passed() const { return checks > 0 && violations == 0; }

    void print() const
    {
        if (passed())
            std::printf("PASS %s (%ld checks)\n", name.c_str(), checks);
        else if (checks == 0)
            std::printf("FAIL %s: never checked\n", name.c_str());
        else
            std::printf("FAIL %s: %ld of %ld checks, first: %s\n", name.c_str(), violations, checks,
                        firstViolation.c_str());
    }

private:
    std::string name;
    long checks = 0;
    long violations = 0;
    std::string firstViolation;
};

class Report
{
public:
    void add(const Rule &rule)
    {
        rule.print();
        if (rule.passed())
            ++passed;
        else
            ++failed;
    }

    // Prints the summary line; the program's exit status.
    int finish() const
    {
        std::printf("%d passed, %d failed\n", passed, failed);
        return failed == 0 ? 0 : 1;
    }

private:
    int passed = 0;
    int failed = 0;
};
