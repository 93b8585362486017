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
// callers.
//
// The allocator's other settings stay as they are, measured on the reply scanner's target over
// 10 M executions on one core. A quarantine of 64 MB instead of 256 MB kept memory flat at
// 190 MB instead of 550 MB but ran about 30 % slower (17,500 against 23,000-26,000 a second);
// 550 MB is far below the runs' 2 GB limit. New memory is still filled (0xbe, its first 4 KB):
// switching that off gained nothing measurable, and with the fill a byte read before it was
// written differs from the reference's, where a leftover of an earlier execution of a like
// input could pass. Options given in ASAN_OPTIONS still win.
extern "C" const char *__asan_default_options()
{
    return "malloc_context_size=0";
}
