// Network matches between two headless game processes on loopback, directly
// or through a faulty link (udp-relay): both machines confirm the very same
// match, which either one's recording plays back; a lost peer, a desync, a
// version mismatch and strangers on the port all get a clear answer.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/headless_run.hpp"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A program running on its own, its output going to files.
struct Process {
    // Stays -1 until start() is called. Match tests for a pid above 0 before it signals, because
    // kill() with -1 would reach every process the user may signal.
    pid_t pid = -1;
    // Paths of the output files, not their text.
    std::string out, err;

    void start(const std::vector<std::string>& argv, const std::string& out_path, const std::string& err_path) {
        out = out_path;
        err = err_path;
        pid = fork();
        if (pid == 0) {
            const int o = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int e = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int in = open("/dev/null", O_RDONLY);
            // With /dev/null as its input, the program cannot wait on the terminal the tests were
            // started from.
            dup2(in, 0);
            dup2(o, 1);
            dup2(e, 2);
            // execv wants an array of pointers ended by a null one. The pointers lead into argv's
            // own strings, which stay alive in the child's copy of memory until execv replaces it.
            std::vector<char*> args;
            for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            // Reached only when execv failed. _exit skips the exit handlers and stdio buffers
            // inherited from the test program, which would otherwise run or be written a second
            // time.
            _exit(127);
        }
    }
    // The exit status, or -1 (and killed) when it did not end in time.
    int wait(std::chrono::milliseconds limit) {
        const auto end = Clock::now() + limit;
        int status = 0;
        while (Clock::now() < end) {
            // WNOHANG makes this a poll, repeated every 10 ms. A program ended by a signal also
            // gives -1, so a caller cannot tell that from running out of time.
            if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            std::this_thread::sleep_for(10ms);
        }
        kill(pid, SIGKILL);
        // Blocks until the killed child is reaped, so no zombie is left behind.
        waitpid(pid, &status, 0);
        return -1;
    }
    // Reads the file as it stands at the call, so it can also be used while the program runs.
    std::string output() const { return read_file(out); }
    std::string errors() const { return read_file(err); }
};

// A UDP port of loopback nobody uses now.
uint16_t free_port() {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // The port in the address is still 0, which asks the system to pick a free one; getsockname
    // then reads back which it was.
    bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    // Closed before returning, so that the program given this number can bind it.
    close(fd);
    return ntohs(a.sin_port);
}

// Each machine's player crawls both ways and jumps; player 1 opens and
// closes the help screen once, which pauses both machines.
const char* const HOST_SCRIPT =
    "200 0x4\n900 0\n1000 0x40\n1800 0\n2000 0x400\n2100 0\n"
    "3000 0x200\n3100 0\n3300 0x200\n3400 0\n"
    "4000 0x40\n5000 0\n5500 0x400\n5600 0\n";
// These changes overlap the host's in time, so both machines have input to exchange during the
// same stretch of play.
const char* const GUEST_SCRIPT =
    "300 0x4000\n1200 0\n1400 0x2000\n2400 0\n2600 0x800\n2700 0\n"
    "4500 0x4000\n5200 0\n6000 0x800\n6100 0\n";

// One match with its files and programs. The destructor's body runs before the members are
// destroyed, so the programs are stopped before dir goes.
struct Match {
    TempDir dir;
    Process host, guest, relay;
    // The guest calls join_port: the host's own port on a straight link, the relay's when there
    // are faults.
    uint16_t host_port = 0, join_port = 0;

    std::string file(const std::string& name) const { return dir.file(name); }

    // Starts the host, the link (when faults are given) and the guest.
    void start(const std::vector<std::string>& host_more, const std::vector<std::string>& guest_more,
               const std::vector<std::string>& link = {}) {
        // Both scripts must be on disk before the programs that read them start.
        write_file(file("host.txt"), HOST_SCRIPT);
        write_file(file("guest.txt"), GUEST_SCRIPT);
        host_port = free_port();
        join_port = host_port;
        // Only the host is given a seed; the guest's arguments have none, yet both traces must
        // come out equal.
        std::vector<std::string> h = {HEADLESS_BIN,   "--data",   warm_data_dir(), "--seed", "77",
                                      "--host",       std::to_string(host_port), "--input", file("host.txt"),
                                      "--trace",      file("host.jsonl"),   "--record", file("host.replay"),
                                      "--net-wait",   "20000"};
        h.insert(h.end(), host_more.begin(), host_more.end());
        host.start(h, file("host.out"), file("host.err"));
        if (!link.empty()) {
            join_port = free_port();
            std::vector<std::string> r = {UDP_RELAY_BIN, "--listen", std::to_string(join_port), "--to",
                                          std::to_string(host_port), "--seconds", "150"};
            r.insert(r.end(), link.begin(), link.end());
            relay.start(r, file("relay.out"), file("relay.err"));
        }
        // Gives the host, and the relay if there is one, time to open its port before the guest
        // calls.
        std::this_thread::sleep_for(300ms);
        std::vector<std::string> g = {HEADLESS_BIN,  "--data",   warm_data_dir(),
                                      "--join",      "127.0.0.1:" + std::to_string(join_port),
                                      "--input",     file("guest.txt"), "--trace", file("guest.jsonl"),
                                      "--record",    file("guest.replay"), "--net-wait", "10000"};
        // Added after the defaults so that a repeated option can replace one: the quitting test
        // passes a second --input this way.
        g.insert(g.end(), guest_more.begin(), guest_more.end());
        guest.start(g, file("guest.out"), file("guest.err"));
    }
    void stop_link() {
        // Does nothing on a straight link, where no relay was started.
        if (relay.pid > 0) kill(relay.pid, SIGTERM), relay.wait(5s);
    }
    ~Match() {
        // An ASSERT that fails returns from the test at once, so programs may still be running
        // here; they are killed and reaped.
        for (Process* p : {&host, &guest, &relay})
            if (p->pid > 0) kill(p->pid, SIGKILL), waitpid(p->pid, nullptr, 0);
    }
};

std::string last_line(const std::string& text) {
    // Trailing newlines are skipped first. For "a\nbc\n", end is 3 and start is 1, so the result
    // is the 2 characters from index 2, "bc". Text that is empty or all newlines gives "".
    size_t end = text.find_last_not_of('\n');
    if (end == std::string::npos) return "";
    size_t start = text.rfind('\n', end);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

// A line still being written has no newline yet and is not counted, which matters where a running
// host's trace is polled.
size_t count_lines(const std::string& s) {
    size_t n = 0;
    for (char c : s) n += c == '\n';
    return n;
}

// What a recording plays back to, headless.
std::string replayed_trace(const Match& m, const std::string& recording) {
    const ProgramResult r = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay", recording,
                                         "--trace", m.file("replayed.jsonl")});
    // EXPECT rather than ASSERT, since a fatal assertion cannot be used in a function that returns
    // a value.
    EXPECT_EQ(r.exit_status, 0) << r.err;
    // Each call writes to the same file name, so callers compare the returned text and not the
    // file.
    return read_file(m.file("replayed.jsonl"));
}

class Network : public testing::Test {
protected:
    void SetUp() override {
#ifndef NETWORK_MATCHES
        // A skip in SetUp keeps the test body from running, so no program is started in such a
        // build.
        GTEST_SKIP() << "this build has no network play (no ENet), or runs under an emulator";
#endif
    }
};

// The host's trace is the reference: the guest's trace and the playback of both recordings must
// equal it byte for byte, whatever the link did to the datagrams.
TEST_F(Network, OverAFaultyLinkBothMachinesConfirmTheSameMatch) {
    struct Link {
        const char* name;
        std::vector<std::string> faults;   // empty: straight, with no link between
        int frames;
    };
    const Link links[] = {
        {"straight", {}, 3000},
        {"5 % lost, 50 ms each way", {"--seed", "1", "--loss", "5", "--delay", "50", "--jitter", "10"}, 1200},
        {"20 % lost, 150 ms each way",
         {"--seed", "2", "--loss", "20", "--delay", "150", "--jitter", "30"}, 500},
        {"doubled, overtaken and damaged",
         {"--seed", "3", "--loss", "2", "--delay", "20", "--jitter", "20", "--duplicate", "10", "--reorder",
          "20", "--corrupt", "5"},
         1200},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.name);
        Match m;
        const std::string frames = std::to_string(link.frames);
        m.start({"--frames", frames, "--dump-audio", m.file("host.wav")},
                {"--frames", frames, "--dump-audio", m.file("guest.wav")}, link.faults);
        EXPECT_EQ(m.host.wait(150s), 0) << m.host.errors();
        // The guest needs only a short wait of its own, as it plays to the same frame count as the
        // host, which has ended by now.
        EXPECT_EQ(m.guest.wait(20s), 0) << m.guest.errors();
        m.stop_link();
        const std::string host = read_file(m.file("host.jsonl"));
        // Checked before the comparisons, because two missing or cut-off traces could otherwise
        // pass as equal.
        ASSERT_EQ(count_lines(host), static_cast<size_t>(link.frames) + 1) << m.host.errors();
        // Comparing inside EXPECT_TRUE keeps whole traces out of the failure message, which
        // EXPECT_EQ would print.
        EXPECT_TRUE(host == read_file(m.file("guest.jsonl"))) << "the machines confirmed different matches";
        EXPECT_TRUE(replayed_trace(m, m.file("host.replay")) == host) << "the host's recording";
        EXPECT_TRUE(replayed_trace(m, m.file("guest.replay")) == host) << "the guest's recording";
        // Only confirmed frames are heard: both machines hear the same match.
        const std::string heard = read_file(m.file("host.wav"));
        // Asks for more than 88244 bytes, 44 of them for the WAV header, so that two files with
        // hardly any sound cannot pass as equal.
        EXPECT_GT(heard.size(), 44u + 4u * 22050u);
        EXPECT_TRUE(heard == read_file(m.file("guest.wav"))) << "the machines heard different matches";
        // What the link cost, for the record.
        printf("[ %s ] host %s\n[ %s ] guest %s\n", link.name, last_line(m.host.errors()).c_str(), link.name,
               last_line(m.guest.errors()).c_str());
    }
}

TEST_F(Network, APeerThatStopsAnsweringIsReportedAndTheOtherKeepsItsMatch) {
    Match m;
    m.start({}, {});
    // Well into the match, the guest dies without a word.
    for (int i = 0; i < 500 && count_lines(read_file(m.file("host.jsonl"))) < 300; ++i)
        std::this_thread::sleep_for(10ms);
    // SIGKILL cannot be caught, so the guest has no chance to say goodbye. The host must notice
    // the silence by itself, unlike in the quitting test below.
    kill(m.guest.pid, SIGKILL);
    const auto killed = Clock::now();
    m.guest.wait(5s);
    // Losing the peer is an orderly end for the host, with status 0, and not an error.
    EXPECT_EQ(m.host.wait(10s), 0) << m.host.errors();
    EXPECT_LT(Clock::now() - killed, 3500ms) << "the loss took too long to notice";
    EXPECT_NE(m.host.output().find("the other player is lost"), std::string::npos) << m.host.output();
    // The host's recording is whole and plays its match.
    const ProgramResult back = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay",
                                            m.file("host.replay"), "--trace", m.file("back.jsonl")});
    EXPECT_EQ(back.exit_status, 0) << back.err;
    EXPECT_EQ(back.err, "");
    // The playback must also stop where the host's match stopped, since the whole traces are
    // compared.
    EXPECT_TRUE(read_file(m.file("back.jsonl")) == read_file(m.file("host.jsonl")));
}

TEST_F(Network, EitherMachineQuittingEndsTheMatchForBoth) {
    Match m;
    // The guest presses its quit button (START) 5 s in.
    write_file(m.file("quit.txt"), "300 0x4000\n1200 0\n5000 0x100\n5100 0\n");
    // The script has its own file name because start() writes guest.txt itself.
    m.start({}, {"--input", m.file("quit.txt")});
    EXPECT_EQ(m.guest.wait(30s), 0) << m.guest.errors();
    EXPECT_EQ(m.host.wait(10s), 0) << m.host.errors();
    EXPECT_NE(m.host.output().find("the other player left"), std::string::npos) << m.host.output();
    // Only the machine that stayed is told; the one that quit does not report itself.
    EXPECT_EQ(m.guest.output().find("the other player left"), std::string::npos);
    const std::string host = read_file(m.file("host.jsonl"));
    EXPECT_TRUE(host == read_file(m.file("guest.jsonl")));
    // The quit is part of the confirmed match: it stands in the last traced frame, and the guest's
    // trace has just been found equal.
    EXPECT_NE(last_line(host).find("\"quit_requested\":1"), std::string::npos);
}

TEST_F(Network, ADesyncIsSeenByBothMachinesAtTheNextHash) {
    Match m;
    // Only the host is told to spoil its match, from frame 100. The difference goes unseen until
    // the states are compared at frame 120, and both machines then end with status 5.
    m.start({"--spoil-at", "100", "--frames", "400"}, {"--frames", "400"});
    EXPECT_EQ(m.host.wait(60s), 5) << m.host.errors();
    EXPECT_EQ(m.guest.wait(10s), 5) << m.guest.errors();
    for (const Process* p : {&m.host, &m.guest}) {
        EXPECT_NE(p->errors().find("matches differ at frame 120"), std::string::npos) << p->errors();
        EXPECT_EQ(count_lines(p->errors()), 2u) << p->errors();   // the line and the link's figures
    }
    // Both keep their recordings; the guest's is the true match.
    EXPECT_EQ(run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--replay", m.file("guest.replay")}).exit_status, 0);
}

TEST_F(Network, StrangersAndOtherGamesGetNoMatch) {
    struct Case {
        const char* name;
        std::vector<std::string> guest;
        int status;            // of both machines
        const char* says;      // on both machines' standard error ("" for none)
    };
    const Case cases[] = {
        {"another rules version", {"--claim-rules-version", "99"}, 2,
         "the other player's game plays rules version "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Match m;
        m.start({}, c.guest);
        EXPECT_EQ(m.host.wait(30s), c.status) << m.host.errors();
        EXPECT_EQ(m.guest.wait(10s), c.status) << m.guest.errors();
        for (const Process* p : {&m.host, &m.guest}) {
            EXPECT_EQ(count_lines(p->errors()), 1u) << p->errors();
            EXPECT_NE(p->errors().find(c.says), std::string::npos) << p->errors();
            EXPECT_NE(p->errors().find("rules version 99"), std::string::npos) << p->errors();
            // The space after the 1 keeps this from matching a longer number such as 10. Each
            // machine has to name both versions, its own and the other's.
            EXPECT_NE(p->errors().find("rules version 1 "), std::string::npos) << p->errors();
        }
    }

    // A match under way: a stranger's datagrams on the host's port, and a
    // third machine that tries to join, change nothing.
    Match m;
    // 1500 frames at 15 ms or more last over 22 seconds, so the match is still going while the
    // datagrams and the third machine arrive.
    m.start({"--frames", "1500"}, {"--frames", "1500"});
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(m.host_port);
    for (int i = 0; i < 200; ++i) {
        uint8_t junk[64];
        // A fixed pattern, cut to a byte, so each run sends the same junk. The lengths go from 1
        // to 64 bytes.
        for (int k = 0; k < 64; ++k) junk[k] = static_cast<uint8_t>(i * 31 + k * 7);
        sendto(fd, junk, 1 + i % 64, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (i == 100) {
            // Blocks until the third machine gives up, so junk reaches the host both before and
            // after the attempt.
            const ProgramResult third = run_program({HEADLESS_BIN, "--data", warm_data_dir(), "--join",
                                                     "127.0.0.1:" + std::to_string(m.host_port),
                                                     "--net-wait", "2000", "--frames", "10"});
            EXPECT_NE(third.exit_status, 0) << "a third machine joined a match of two";
            EXPECT_EQ(count_lines(third.err), 1u) << third.err;
        }
        std::this_thread::sleep_for(2ms);
    }
    close(fd);
    EXPECT_EQ(m.host.wait(60s), 0) << m.host.errors();
    EXPECT_EQ(m.guest.wait(10s), 0) << m.guest.errors();
    const std::string host = read_file(m.file("host.jsonl"));
    EXPECT_EQ(count_lines(host), 1501u);
    EXPECT_TRUE(host == read_file(m.file("guest.jsonl")));
    EXPECT_TRUE(replayed_trace(m, m.file("host.replay")) == host);
}

}  // namespace
