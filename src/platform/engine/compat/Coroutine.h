#pragma once
// The coroutine support types under one name, eng::co, whichever standard library is in use:
// libstdc++ has <coroutine>; the libc++ of the browser toolchain has only <experimental/coroutine>,
// whose types the compiler finds in std::experimental.
#if __has_include(<coroutine>)
#include <coroutine>
namespace eng::co {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace eng::co
#else
#include <experimental/coroutine>
namespace eng::co {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace eng::co
#endif
