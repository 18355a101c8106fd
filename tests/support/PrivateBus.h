#pragma once

// Points this test process at a session bus of its own (a dbus-daemon that ends with the process),
// so processes that run at the same time never hear each other's signals. Call it before anything
// touches the session bus; true when the private bus is connected.
bool usePrivateSessionBus();
