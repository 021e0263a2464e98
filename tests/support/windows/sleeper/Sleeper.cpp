// A process for the guard's tests: it waits up to a minute and ends. The test that starts it
// ends it sooner, by its own handle.
#include <windows.h>

int wmain() {
    ::Sleep(60000);
    return 0;
}
