#pragma once
// A small file system of its own (tmpfs), for tests of a full disk. Mounting needs root; without
// it a test skips with a message that says so.
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace fb::test {

class SmallDisk {
public:
    /// Mounts `kib` KiB at `where` (created); mounted() says whether it worked.
    SmallDisk(const std::filesystem::path& where, int kib) : where_(where) {
        std::filesystem::create_directories(where_);
        mounted_ = geteuid() == 0 &&
                   std::system(("mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs " + where_.string() +
                                " 2>/dev/null")
                                   .c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) [[maybe_unused]] int rc = std::system(("umount " + where_.string()).c_str());
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    static constexpr const char* kSkip = "cannot mount a small tmpfs here (needs root)";

    /// Fills the disk with one file, then gives back `leaveKib` KiB of it (whole 4 KiB pages).
    void fill(int leaveKib = 0) const {
        const std::filesystem::path file = where_ / "filler";
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return;
        static const char block[4096] = {};
        while (::write(fd, block, sizeof block) > 0) {
        }
        const off_t size = ::lseek(fd, 0, SEEK_END);
        [[maybe_unused]] int rc = ::ftruncate(fd, size > leaveKib * 1024 ? size - leaveKib * 1024 : 0);
        ::close(fd);
    }
    /// Makes room again.
    void empty() const { std::filesystem::remove(where_ / "filler"); }

private:
    std::filesystem::path where_;
    bool mounted_ = false;
};

}  // namespace fb::test
