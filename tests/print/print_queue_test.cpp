// Printing to CUPS queues of a scheduler the test runs itself.
#include <gtest/gtest.h>

#include "tests/print/cups_server.h"
#include "tests/testutil.h"
#include "printqueue/print_queue.h"
#include "shell/printing.h"

namespace {

// Each test gets a scheduler with a fresh spool, and the destructor of cups stops it. A failed
// ASSERT in SetUp keeps the test body from running.
class PrintQueue : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cups.start()); }

    testutil::CupsServer cups;
};

}  // namespace

TEST(QueueDevice, CupsPrefixNamesAQueue)
{
    // The prefix must match in lower case and with its colon. A bare "cups:" is still a queue,
    // with an empty name that stands for the default destination.
    struct Case {
        const char* device;
        bool is_queue;
        const char* queue;
    } cases[] = {
        {"cups:Office_Laser", true, "Office_Laser"},
        {"cups:", true, ""},
        {"/dev/usb/lp0", false, ""},
        {"CUPS:Office_Laser", false, ""},
        {"cups", false, ""},
    };
    for (const Case& c : cases) {
        std::string queue;
        EXPECT_EQ(device_is_queue(c.device, queue), c.is_queue) << c.device;
        EXPECT_EQ(queue, c.queue) << c.device;
    }
}

// The queue's state as the printer status messages name it.
TEST_F(PrintQueue, StateGivesThePrinterStatusMessages)
{
    struct Case {
        const char* queue;
        const char* message;   // nullptr: ready
    } cases[] = {
        {"Office_Laser", nullptr},
        {"", nullptr},   // the default destination
        {"Stopped_Queue", "Printer off line."},
        {"Paperless", "Out of paper."},
        {"Unplugged", "Device not present."},
        {"No_Such_Queue", "Device not present."},
    };
    for (const Case& c : cases) {
        const char* got = printer_status_problem(printer_status(std::string("cups:") + c.queue));
        // A null result means ready, so it is checked apart; "(ready)" only makes a failure
        // readable.
        if (!c.message)
            EXPECT_EQ(got, nullptr) << c.queue;
        else
            EXPECT_STREQ(got ? got : "(ready)", c.message) << c.queue;
    }
    EXPECT_TRUE(queue_default_exists());
    EXPECT_EQ(printer_queue_line("cups:Office_Laser"), "CUPS queue Office_Laser");
    EXPECT_EQ(printer_queue_line("cups:"), "CUPS default queue");
    // ESC [2J would clear a terminal, so the control byte has to come out as the four visible
    // characters \x1b.
    EXPECT_EQ(printer_queue_line("cups:Bad\x1b[2J"), "CUPS queue Bad\\x1b[2J");
    EXPECT_EQ(printer_queue_line("/dev/usb/lp0"), "");
}

// One plain-text job, titled, with the printout's CR LF lines and form feed.
TEST_F(PrintQueue, PrintoutArrivesAsOneTitledJob)
{
    testutil::TempDir dir;
    testutil::write_file(dir / "text", "\nPersonality: X\n  * * * End of Data * * *\f");
    const std::string sent = "\r\nPersonality: X\r\n  * * * End of Data * * *\f";
    QueueJob job;
    EXPECT_EQ(queue_printout(dir / "text", "Office_Laser", "Personality X.QVR", job), nullptr)
        << job.error;
    EXPECT_GT(job.id, 0);
    EXPECT_EQ(job.queue, "Office_Laser");
    // The scheduler delivers after queue_printout has returned, so the output file is polled until
    // it holds the expected size.
    EXPECT_EQ(cups.wait_output("Office_Laser", sent.size()), sent);
    EXPECT_EQ(cups.titles("Office_Laser"), "Personality X.QVR\n");

    // The default destination by its own name; a second job, a new number.
    QueueJob second;
    EXPECT_EQ(queue_printout(dir / "text", "", "Personality Y.QVR", second), nullptr);
    EXPECT_EQ(second.queue, "Office_Laser");
    EXPECT_GT(second.id, job.id);
    // The backend appends, so the file now holds both jobs. Waiting for one job's size would
    // return at once with the first text alone.
    EXPECT_EQ(cups.wait_output("Office_Laser", 2 * sent.size()), sent + sent);
}

TEST_F(PrintQueue, MissingQueueOrTextIsRefused)
{
    testutil::TempDir dir;
    testutil::write_file(dir / "text", "x\n");
    QueueJob job;
    // A refused job keeps the number 0 and carries an error text besides the returned message.
    EXPECT_STREQ(queue_printout(dir / "text", "No_Such_Queue", "t", job), "Could not open port.");
    EXPECT_EQ(job.id, 0);
    EXPECT_FALSE(job.error.empty());
    // Here the queue exists and the text file is the missing part, which gives a different
    // message.
    EXPECT_STREQ(queue_printout(dir / "none", "Office_Laser", "t", job),
                 "Could not open temporary file.");
}
