#pragma once

#include <juce_core/juce_core.h>
#include <platform/instance/UserInstanceLock.h>

#include <array>
#include <memory>
#include <optional>

/** The family of applications that share the maker's devices. Each holds a lock named after its display
    name while it runs, so that two of them never compete for the same device. The locks belong to the
    user's session: another user of the same computer runs these programs without seeing them. */
namespace AppKind
{
constexpr int dravelApp = 0;       // the console family's companion application
constexpr int quarroMobile = 1;
constexpr int jinsel = 2;
constexpr int earlierMixora = 3;   // this program under its earlier name
constexpr int cohera = 4;          // this program

/** The kinds start-up walks, in order; this program's own kind is in it and skipped while probing. */
constexpr std::array<int, 3> siblingTable { dravelApp, earlierMixora, cohera };
} // namespace AppKind

/** The display name of an application kind; empty for an unknown kind. */
juce::String getAppDisplayName (int kind);

/** A new lock named with the kind's display name, not entered yet. */
std::unique_ptr<platform::instance::UserInstanceLock> makeAppInstanceLock (int kind);

/** The first kind of the sibling table (this program's own skipped) whose lock another process holds,
    or nothing. Every probe lock is released again before this returns. */
std::optional<int> findRunningSibling();
