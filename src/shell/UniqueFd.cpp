#include "shell/UniqueFd.h"

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace dtg {

UniqueFd::UniqueFd(UniqueFd&& other) noexcept : fd(std::exchange(other.fd, -1)) {}

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    if (this != &other) {
        close();
        fd = std::exchange(other.fd, -1);
    }
    return *this;
}

UniqueFd::~UniqueFd() {
    close();
}

int UniqueFd::close() {
    if (fd < 0) {
        return 0;
    }
    // The descriptor is gone after close even when it reports an error; never retry it.
    const int result = ::close(std::exchange(fd, -1));
    return result == 0 ? 0 : errno;
}

}  // namespace dtg
