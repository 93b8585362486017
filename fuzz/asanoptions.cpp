// SPDX-FileCopyrightText: 2026 QuellnodeTools developers <quellnode-tools@example.org>
// SPDX-License-Identifier: GPL-3.0-or-later

// The AddressSanitizer settings of every fuzz target.
//
// AddressSanitizer records the stack of every allocation and every free and keeps each
// distinct stack for good. Its fast frame-pointer unwinder cannot walk through Qt's own
// allocation functions (the system Qt is built without frame pointers) and reads stack data as
// return addresses, so nearly every allocation made a stack never seen before and memory grew
// without end; the exact unwinder keeps it flat but runs at a tenth of the speed. The targets
// record no allocation stacks at all: memory stays flat at full speed, and every fault is
// still caught. When a run finds a failing input, fuzz/runfuzz.cmake runs that input once
// more with full, exactly unwound allocation and free stacks, for a report that names the
// callers. Options given in ASAN_OPTIONS still win.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=0";
}
