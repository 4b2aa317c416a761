#pragma once

// Tests that might send something off the machine (a name lookup that the resolver would ask a name
// server about, a connection to a non-loopback address) run in a child process inside a network
// namespace of their own, which has nothing but loopback:
//
//     TEST(Suite, Name)
//     {
//         if (!InPrivateNetwork()) {
//             RunCurrentTestInPrivateNetwork();
//             return;
//         }
//         ... the test itself ...
//     }
//
// Where no network namespace can be made (not root, no unshare), the test is skipped.

// True inside the child process.
bool InPrivateNetwork();

// Runs the current test again in the child and reports its outcome as this test's.
void RunCurrentTestInPrivateNetwork();
