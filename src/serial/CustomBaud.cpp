// Kept apart: the kernel's termios2 header clashes with <termios.h>.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <errno.h>

extern "C" int ioctl(int fd, unsigned long request, ...);

int SetCustomBaudrate(int fd, int baudrate) {
  struct termios2 t;
  if (ioctl(fd, TCGETS2, &t) != 0) return errno;
  t.c_cflag &= ~CBAUD;
  t.c_cflag |= BOTHER;
  t.c_cflag &= ~(CBAUD << IBSHIFT);
  t.c_cflag |= BOTHER << IBSHIFT;
  t.c_ispeed = static_cast<speed_t>(baudrate);
  t.c_ospeed = static_cast<speed_t>(baudrate);
  for (;;) {
    if (ioctl(fd, TCSETS2, &t) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}
