// The allocator settings main() makes: with glibc, a block of 128 KiB or more is mapped on its
// own (and so given back when freed) however large the blocks freed before it were, and the pages
// of a large block taken with new are in memory as it is handed out.

#include <sys/mman.h>
#include <unistd.h>

#include <QTest>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "app/shell/allocator.h"
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace tintel::testing {
namespace {

class ShellAllocatorTest : public QObject {
  Q_OBJECT

 private slots:
  void largeBlocksAreMappedOnTheirOwn() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer allocates with an allocator of its own");
#elif defined(__GLIBC__)
    QVERIFY(SetUpAllocator());
    // A large block freed raises glibc's own threshold, unless the program has fixed it. The
    // blocks are held through a volatile pointer, so that no allocation is left out.
    void* volatile large = std::malloc(8 << 20);
    std::free(large);
    const std::size_t mappedBefore = mallinfo2().hblks;
    void* volatile block = std::malloc(256 * 1024);
    QVERIFY(block != nullptr);
    QCOMPARE(mallinfo2().hblks, mappedBefore + 1);
    std::free(block);
#else
    QSKIP("the settings are glibc's");
#endif
  }

  // Before and after BringInPages, and for a block taken with new once the settings are made:
  // its bytes are kept, and each of its whole pages is in memory.
  void largeBlocksComeWithTheirPages() {
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("the address sanitizer allocates with an allocator of its own");
#elif defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    QVERIFY(SetUpAllocator());
    const std::size_t size = kPrefaultedBlock + 12345;
    auto* block = static_cast<char*>(std::malloc(size));
    QVERIFY(block != nullptr);
    QCOMPARE(ResidentPages(block, size).first, std::size_t{0});  // fresh: nothing written yet
    std::memcpy(block + 7, "first", 5);
    std::memcpy(block + size / 2, "middle", 6);
    QVERIFY(BringInPages(block, size, 4));
    const auto [resident, pages] = ResidentPages(block, size);
    QCOMPARE(resident, pages);
    QCOMPARE(std::memcmp(block + 7, "first", 5), 0);
    QCOMPARE(std::memcmp(block + size / 2, "middle", 6), 0);
    std::free(block);

    const std::unique_ptr<char[]> taken(new char[size]);
    const auto [takenResident, takenPages] = ResidentPages(taken.get(), size);
    QCOMPARE(takenResident, takenPages);
#else
    QSKIP("the settings are glibc's on Linux");
#endif
  }

 private:
  // How many of the whole pages of [block, block + size) are in memory, of how many.
  static std::pair<std::size_t, std::size_t> ResidentPages(char* block, std::size_t size) {
    const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t begin = (address + page - 1) / page * page;
    const std::uintptr_t end = (address + size) / page * page;
    std::vector<unsigned char> in((end - begin) / page);
    if (::mincore(reinterpret_cast<void*>(begin), end - begin, in.data()) != 0) return {0, 1};
    std::size_t resident = 0;
    for (const unsigned char flags : in) resident += flags & 1;
    return {resident, in.size()};
  }
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ShellAllocatorTest)
#include "shell_allocator_test.moc"
