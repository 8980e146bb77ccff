// The allocator settings main() makes: with glibc, a block of 128 KiB or more is mapped on its
// own (and so given back when freed) however large the blocks freed before it were.

#include <QTest>
#include <cstdlib>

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
};

}  // namespace
}  // namespace tintel::testing

QTEST_MAIN(tintel::testing::ShellAllocatorTest)
#include "shell_allocator_test.moc"
