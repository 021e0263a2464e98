// An owned POSIX file descriptor. Exactly one UniqueFd closes a descriptor; the destructor closes
// it and ignores the result, so it never throws. Move-only.
#pragma once

namespace dtg {

class UniqueFd {
  public:
    UniqueFd() = default;
    // Takes ownership of `descriptor`; -1 means none.
    explicit UniqueFd(int descriptor) : fd(descriptor) {}
    UniqueFd(UniqueFd&& other) noexcept;
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd; }
    bool valid() const { return fd >= 0; }
    // Closes the descriptor now; answers 0, or the errno of close.
    int close();

  private:
    int fd = -1;
};

}  // namespace dtg
