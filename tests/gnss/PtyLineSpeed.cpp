// The output rate a terminal runs at, read through termios2 so rates set with BOTHER show as
// their number. termios2 cannot share a unit with <termios.h>, hence this file of its own.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace nvs::test {

long TerminalOutputRate(int fd) {
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0) return -1;
    return static_cast<long>(t.c_ospeed);
}

}  // namespace nvs::test
