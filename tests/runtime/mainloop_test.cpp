/*
 * Drives MainLoop one step at a time through a StepTimer that the test ticks itself, then checks
 * the lines that reach a loopback receiver, the log lists, the window counters and the data files.
 * TestFetch replaces the fetch worker: onFetch decides how each request ends and writes the files
 * a worker would leave, and takeAlarmStatus reads them back. The receiver connection is a
 * SocketMachine on its own timer talking to the loopback, and step() answers each line the loop
 * waits for from the replies queue, in send order. Time moves only when a test advances the
 * ManualClock, so timers fall due exactly where a test puts them.
 */
#include "runtime/mainloop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "logic/diag/logwriter.h"
#include "logic/language/langtext.h"
#include "runtime/poexchangemonitor.h"
#include "runtime/socketmachine.h"
#include "support/headlesswindow.h"
#include "support/loopback.h"
#include "support/tempdir.h"

using namespace zampo;
using namespace std::chrono_literals;

namespace {

// The lines the receiver expects when system alarm 8 is raised and reset and when system alarm 9
// is raised; tests count them among everything received.
const std::string kSys8Raise = "[ZAM RCVALARM 02,9999,8,A]", kSys8Reset = "[ZAM RCVALARM 02,9999,8,R]",
                  kSys9 = "[ZAM RCVALARM 02,9999,9,A]";

// Stands in for the fetch worker: each request ends as the test says, and the
// files it leaves are written by the test.
struct TestFetch : FetchPort {
    void initPoConnection() override { ++inits; }
    // The loop's copy in the third argument is ignored. onFetch decides the outcome and writes any
    // file.
    void startFetch(const std::string& url, FetchKind kind, std::string) override {
        if (throwOnStart) throw std::runtime_error("no worker");
        urls.push_back(url);
        lastKind = kind;
        if (onFetch) onFetch(kind);
    }
    // The test writes what the worker would have merged into AlarmStatus.xml.
    DocumentSlot takeAlarmStatus() override {
        // Only an alarms fetch hands back a document, read from whatever the test left in
        // AlarmStatus.xml. Any other fetch, or a missing status directory, gives an empty slot.
        if (lastKind != kFetchAlarms || !statusDir) return {};
        DocumentSlot merged;
        openDataFile(merged, *statusDir, kAlarmStatusFile);
        return merged;
    }
    bool fetchTimedOut() const override { return timedOut; }
    // Clears both flags, so a timed-out request does not carry over to the next one.
    void clearFetchDone() override { done = timedOut = false; }
    bool fetchDone() const override { return done; }
    std::string fetchMessage() const override {
        if (throwOnMessage) throw std::runtime_error("bad message");
        return message;
    }
    bool allLinksDefined() const override { return linksDefined; }
    bool workerRunning() const override { return running; }
    // What was traced, beside the file as it stood then.
    void traceSavedAlarmStatus(const std::string& text) override {
        // The second element lets a test check that the trace was made after the save reached the
        // file: the two are then equal.
        tracedSaves.push_back({text, statusDir ? test::readFile(*statusDir + "/AlarmStatus.xml") : ""});
    }

    std::function<void(FetchKind kind)> onFetch;
    std::vector<std::pair<std::string, std::string>> tracedSaves;
    std::vector<std::string> urls;
    int inits = 0;
    FetchKind lastKind{};
    const std::string* statusDir = nullptr;
    bool done = false, timedOut = false, linksDefined = true, running = false, throwOnStart = false,
         throwOnMessage = false;
    std::string message;
};

struct LoopFixture : ::testing::Test {
    // The receiver's SocketMachine connects to the loopback's port and steps on its own enabled
    // timer. machine runs MainLoop only when step() ticks it.
    LoopFixture() {
        logWriter().setFileName(dir.file("ZAMPO.LOG"));
        // Lines from the receiver channel go to receiverList and lines from every other channel to
        // poList, each with the text up to the first space cut off.
        logWriter().setListSink([this](int channel, const std::string& line) {
            (channel == kLogReceiverList ? receiverList : poList).push_back(line.substr(line.find(' ') + 1));
        });
        loadLangTexts("ENG");
        EXPECT_TRUE(zam.listen());
        receiver = std::make_unique<SocketMachine>(socketSteps, "127.0.0.1", zam.port(), window, gs);
        monitor = std::make_unique<PoExchangeMonitor>(clock, *receiver);
        socketSteps.setInterval(10);
        socketSteps.setState(1);
        socketSteps.setEnabled(true);
        // The loop must trim these spaces: the expected URLs show the bare host with port 8080.
        settings.poHost = " po.example ";
        // Location 12 has alarm 3, and LinkDefs maps PCU1's Kas4 to "0012 - 03", so an alarm from
        // Kas4 goes out as location 0012, alarm 03.
        test::writeFile(poDir + "/ZamDefs.xml", R"(<ZamAlarmDefinitions><Location Code="12"><Alarm Code="3"/>
            </Location></ZamAlarmDefinitions>)");
        test::writeFile(poDir + "/LinkDefs.xml", R"(<ZamPOLinkDefs><PO_Locations>
            <PO_loc pcu="PCU1" text="Kas4" zam_alarm="0012 - 03"/></PO_Locations></ZamPOLinkDefs>)");
        openDataFile(zamDefs, poDir, kZamDefsFile);
        openDataFile(linkDefs, poDir, kLinkDefsFile);
        openDataFile(alarmStatus, poDir, kAlarmStatusFile);
        loop = std::make_unique<MainLoop>(MainLoopDeps{gs, clock, window, *receiver, *monitor, fetch, paths, settings,
                                                       zamDefs, linkDefs, alarmStatus});
        machine.setStepHandler([this](StepTimer& m) { loop->step(m); });
        machine.setState(1);
        // By default every fetch succeeds and leaves the files as they are.
        fetch.onFetch = [this](int) { succeed(); };
        fetch.statusDir = &poDir;
    }
    ~LoopFixture() override {
        // The socket timer stops before the receiver it drives is destroyed.
        socketSteps.setEnabled(false);
        receiver.reset();
        logWriter().setListSink({});
        logWriter().setFileName("");
        resetLangTexts();
    }

    void succeed() {
        // The compare-exchange turns only kFaultPriva into kFaultCleared; any other fault stays,
        // as the worker test shows for a receiver fault.
        int expected = kFaultPriva;
        gs.faultStatus.compare_exchange_strong(expected, kFaultCleared);
        fetch.done = true;
    }
    void fail() {
        // Sets kFaultPriva whatever was there before.
        gs.faultStatus = kFaultPriva;
        fetch.done = true;
    }
    int sends() const {
        // Counts the lines the receiver channel logged as sent.
        return static_cast<int>(std::count_if(receiverList.begin(), receiverList.end(),
                                              [](const std::string& l) { return l.starts_with("Send: "); }));
    }
    // Every line ZamMeld got, once all that was queued has arrived.
    std::vector<std::string> lines() {
        // Waits until the loopback has as many lines as were sent, then splits each connection's
        // bytes at '\r' and drops the empty piece after the last one.
        EXPECT_TRUE(test::waitUntil([&] { return zam.linesReceived() == sends(); }));
        std::vector<std::string> out;
        for (int c = 0; c < zam.connections(); ++c)
            for (const QByteArray& l : zam.received(c).split('\r'))
                if (!l.isEmpty()) out.push_back(l.toStdString());
        return out;
    }
    int count(const std::string& line) {
        const auto all = lines();
        return static_cast<int>(std::count(all.begin(), all.end(), line));
    }
    bool poListHas(const std::string& line) const {
        return std::find(poList.begin(), poList.end(), line) != poList.end();
    }

    // One step of the loop. A message the loop waits for is answered from replies
    // ("OK" when none is left; an empty one lets 10 seconds pass in silence).
    void step() {
        machine.tick();
        // After each tick the timer is switched off, so only the test drives the loop.
        machine.setEnabled(false);  // only the test ticks this machine
        const auto s = machine.stateAs<MainLoop::State>();
        // Acts only in the two states that wait for an answer, and only while a sent line is still
        // unanswered.
        if ((s != MainLoop::State::CheckResponse && s != MainLoop::State::WaitWatchdog) || sends() == answered) return;
        // Lines nobody waits for (system alarms) are answered first: answers come in order.
        QByteArray before;
        for (int i = answered + 1; i < sends(); ++i) before += "OK\r";
        answered = sends();
        lines();
        const std::string reply = replies.empty() ? "OK" : replies.front();
        if (!replies.empty()) replies.pop_front();
        // For silence the earlier OKs still go out. One more tick starts the answer wait, and 10 s
        // pass with no answer, so the wait runs out on the next tick.
        if (reply.empty()) {
            if (!before.isEmpty()) zam.reply(before);
            machine.tick();  // the loop sees the line written: its answer wait starts
            machine.setEnabled(false);
            clock.advance(10s);
            return;
        }
        zam.reply(before + QByteArray::fromStdString(reply + "\r"));
        // The next tick must find the answer already received.
        EXPECT_TRUE(test::waitUntil([&] { return receiver->replyReceived(); }));
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) step();
    }
    // Steps until the loop is back waiting in state 3.
    void runToWait() {
        // Gives up after 1000 steps with a test failure.
        for (int i = 0; i < 1000; ++i) {
            step();
            if (machine.stateAs<MainLoop::State>() == MainLoop::State::Wait) return;
        }
        ADD_FAILURE() << "the loop does not return to state 3";
    }
    void poll() {
        // Advancing 10 s makes the poll timer due, as the timer test shows.
        clock.advance(10s);
        runToWait();
    }

    test::TempDir dir;
    // Declared before paths, so dir/zam exists before DataPaths is built; the bool itself is never
    // read.
    bool zamDir = std::filesystem::create_directory(dir.path() + "/zam");
    DataPaths paths{dir.path() + "/prog", dir.path()};
    std::string poDir = paths.poDataDir();
    GatewayState gs;
    Settings settings;
    ManualClock clock{TimeMs{1'700'000'000'000ms}};  // 20231114T221320
    HeadlessWindow window;
    test::LoopbackReceiver zam;
    StepTimer machine, socketSteps;
    std::unique_ptr<SocketMachine> receiver;
    std::unique_ptr<PoExchangeMonitor> monitor;
    DocumentSlot zamDefs, linkDefs, alarmStatus;
    TestFetch fetch;
    std::unique_ptr<MainLoop> loop;
    std::vector<std::string> receiverList, poList;
    std::deque<std::string> replies;
    // Counts the sends step() has already answered; any later line still needs an answer.
    int answered = 0;
};

}  // namespace

TEST_F(LoopFixture, StartHidesResetsAndShowsApplicationRunning) {
    // Set before the start, so the check below shows the start step clears it.
    gs.closingRequest = true;
    steps(1);
    EXPECT_EQ(machine.state(), 2u);
    EXPECT_EQ(machine.stateText(), " 1 start ");
    EXPECT_EQ(fetch.inits, 1);
    EXPECT_EQ(receiverList.back(), "PO connection initialized");
    EXPECT_FALSE(gs.closingRequest);
    EXPECT_EQ(gs.faultStatus, kFaultCleared);
    steps(2);  // init, first wait
    EXPECT_EQ(machine.state(), 3u);
    EXPECT_EQ(gs.faultStatus, kFaultNone);
    EXPECT_EQ(window.statusText, "Application running");
    // Showing the running status costs exactly one repaint.
    EXPECT_EQ(window.repaints, 1);
    steps(1);  // nothing changed: no second repaint
    EXPECT_EQ(window.repaints, 1);
}

TEST_F(LoopFixture, TimersFireInOrderAndCloseWaitsForThem) {
    steps(3);
    clock.advance(10s);  // poll due
    gs.refreshRequest = true;
    gs.closingRequest = true;
    steps(1);
    // The poll timer's last run is now, so the poll fired this step while the refresh request
    // stayed set.
    EXPECT_EQ(loop->pollTimer().last, clock.nowUtc());
    EXPECT_TRUE(gs.refreshRequest);  // the poll goes first
    // Put back in Wait by hand. There closing wins over the pending refresh, and state 16 then
    // stops the machine.
    machine.setState(3);
    steps(1);  // closing beats the refresh
    EXPECT_EQ(machine.state(), 16u);
    steps(1);
    EXPECT_TRUE(machine.stopped());
    EXPECT_TRUE(gs.mainLoopFinished);
    EXPECT_NE(test::readFile(dir.file("ZAMPO.LOG")).find("<Close main statemachine>"), std::string::npos);
}

TEST_F(LoopFixture, ClockSetBackMakesWatchdogThenPollDue) {
    steps(3);
    // Setting the clock back an hour makes the watchdog due first, and the poll comes on the step
    // after.
    clock.advance(-1h);
    steps(1);
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::SendWatchdog));
    runToWait();
    steps(1);
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::StartGetAlarms));
}

TEST_F(LoopFixture, WatchdogIsSentThreeTimesAtMostAndGivesUpSilently) {
    // With id 0 the watchdog line carries no id.
    gs.watchdogId = 0;
    steps(3);
    clock.advance(60s);
    // Three NAKs mean three sends in all; the loop then returns to Wait with no further line.
    replies = {"NAK", "NAK", "NAK"};
    runToWait();
    EXPECT_EQ(lines(), std::vector<std::string>(3, "[ZAM WD 09]"));

    gs.watchdogId = 7;
    clock.advance(60s);
    runToWait();  // OK at once
    replies = {""};
    clock.advance(60s);
    runToWait();  // silence: one send, back after 10 s
    EXPECT_EQ(count("[ZAM WD 09 7]"), 2);
    // Three lines from the first round plus two with id 7.
    EXPECT_EQ(lines().size(), 5u);
}

TEST_F(LoopFixture, PollForwardsEveryElementAndSavesWhatZamMeldAnswered) {
    fetch.onFetch = [this](FetchKind kind) {
        EXPECT_EQ(kind, kFetchAlarms);
        // All three alarms start active with Sent empty. nr 1 has a malformed start, and nr 3
        // names a location with no definition.
        test::writeFile(poDir + "/AlarmStatus.xml", R"(<POAlarmStatus>
            <Alarm pcu="PCU1" location="Kas4" nr="1" text="Temp hoog" start="2023XX14T221300" State="A" Sent=""/>
            <Alarm pcu="PCU1" location="Kas4" nr="2" text="Temp hoog" start="20231114T221300" State="A" Sent=""/>
            <Alarm pcu="PCU1" location="Nowhere" nr="3" start="20231114T221300" State="A" Sent=""/></POAlarmStatus>)");
        succeed();
    };
    steps(3);
    // Answers go in send order, so the second line gets the NAK.
    replies = {"OK", "NAK", "OK", "OK"};
    poll();
    EXPECT_EQ(fetch.urls, std::vector<std::string>{"http://po.example:8080/office/alarm/alarmserver"});
    const std::string own = "[ZAM RCVALARM 02,0012,03,T,,PCU1 Kas4 Temp hoog]";
    // Two identical lines go out for nr 1 and nr 2, then two system alarm 9 lines; nr 3 sends
    // nothing.
    EXPECT_EQ(lines(), (std::vector<std::string>{own, own, kSys9, kSys9}));
    EXPECT_TRUE(poListHas("No definition found for alarm: Nowhere, 3"));
    // The window heard of the new status and of the end of the walk.
    EXPECT_EQ(window.statusWalks, 2);

    ASSERT_TRUE(test::waitUntil([&] { return !loop->savePending(); }));  // written beside the loop
    XmlDocument saved;
    ASSERT_TRUE(saved.loadFile(poDir + "/AlarmStatus.xml"));
    std::string marks;
    for (pugi::xml_node a : saved.root().children())
        marks += std::string(a.attribute("Sent").value()) + "/" + a.attribute("Error").value() + " ";
    // Every element ends with Sent equal to its start, and only the second carries Error 1, the
    // mark of its NAK.
    EXPECT_EQ(marks, "2023XX14T221300/ 20231114T221300/1 20231114T221300/ ");
    // The status the merge made is traced once, after it reached the file.
    ASSERT_EQ(fetch.tracedSaves.size(), 1u);
    EXPECT_EQ(fetch.tracedSaves[0].first, fetch.tracedSaves[0].second);
    EXPECT_NE(fetch.tracedSaves[0].first.find("Temp hoog"), std::string::npos);

    // Every element already has Sent filled, so the next poll sends nothing new and the count
    // stays at four lines.
    fetch.onFetch = [this](int) { succeed(); };  // the file stays as saved
    poll();
    EXPECT_EQ(lines().size(), 4u);
}

TEST_F(LoopFixture, ALargeStatusIsSavedInSlicesWhileTheWalkWaits) {
    // More elements than one slice of a save takes: all reported but the last.
    std::string file = "<POAlarmStatus>";
    // 4500 elements, all but the last already marked Sent, so exactly one line goes out.
    for (int n = 1; n <= 4500; ++n)
        file += "<Alarm pcu=\"PCU1\" location=\"Kas4\" nr=\"" + std::to_string(n) +
                "\" text=\"T\" start=\"20231114T221300\" State=\"A\" Sent=\"" + (n < 4500 ? "20231114T221300" : "") +
                "\"/>";
    fetch.onFetch = [&](int) {
        test::writeFile(poDir + "/AlarmStatus.xml", file + "</POAlarmStatus>");
        succeed();
    };
    std::mutex m;
    std::vector<std::string> written;
    // Records each snapshot the loop hands over, then writes it as the loop's own writer would.
    loop->setStatusWriter([&](const AlarmStatusFile::Snapshot& snapshot) {
        std::lock_guard lock(m);
        written.push_back(snapshot.text);
        return AlarmStatusFile::write(snapshot);
    });
    steps(3);
    clock.advance(10s);
    // Saves come in between the steps: a step of the loop gives the events their turn.
    for (int i = 0; i < 20000 && (i < 10 || machine.stateAs<MainLoop::State>() != MainLoop::State::Wait); ++i) {
        step();
        // processEvents runs the queued save slices between steps.
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count("[ZAM RCVALARM 02,0012,03,T,,PCU1 Kas4 T]"), 1);
    ASSERT_TRUE(test::waitUntil([&] { return !loop->savePending(); }));
    std::lock_guard lock(m);
    ASSERT_FALSE(written.empty());
    // The last write holds the document as the loop ends up with it, including the last element's
    // Sent.
    EXPECT_EQ(written.back(), alarmStatus->toText());
    XmlDocument saved;
    ASSERT_TRUE(saved.loadFile(poDir + "/AlarmStatus.xml"));
    EXPECT_EQ(saved.root().last_child().attribute("Sent").value(), std::string("20231114T221300"));
}

TEST_F(LoopFixture, LastingPrivaOfficeFailureRaisesSystemAlarm8OnceAndTheNextSuccessResetsIt) {
    // Every fetch fails across 32 polls.
    fetch.onFetch = [this](int) { fail(); };
    steps(3);
    for (int i = 0; i < 32; ++i) poll();  // watchdogs and the first definitions fetch come in between
    // Alarm 8 is raised once, not once per failure.
    EXPECT_EQ(count(kSys8Raise), 1);
    EXPECT_EQ(gs.shownStatus, kFaultPriva);
    fetch.onFetch = [this](int) { succeed(); };
    // After two successful polls the reset line has gone out once and shownStatus is back to none.
    poll();
    poll();
    EXPECT_EQ(count(kSys8Reset), 1);
    EXPECT_EQ(gs.shownStatus, kFaultNone);
}

TEST_F(LoopFixture, DefinitionsFetchReloadsLinksAndReportsUndefinedLinksEveryTime) {
    // With linksDefined false, each successful definitions fetch reports undefined links.
    fetch.linksDefined = false;
    fetch.onFetch = [this](FetchKind kind) {
        // Only a definitions fetch rewrites LinkDefs, adding a location New whose link is 0.
        if (kind == kFetchDefinitions)
            test::writeFile(poDir + "/LinkDefs.xml", R"(<ZamPOLinkDefs><PO_Locations>
                <PO_loc pcu="PCU1" text="Kas4" zam_alarm="0012 - 03"/><PO_loc pcu="P" text="New" zam_alarm="0"/>
                </PO_Locations></ZamPOLinkDefs>)");
        succeed();
    };
    steps(3);
    // A refresh request starts a definitions fetch.
    gs.refreshRequest = true;
    runToWait();
    EXPECT_EQ(fetch.urls, std::vector<std::string>{"http://po.example:8080/office/alarm/alarmserverconfig"});
    // The loop reloaded LinkDefs from the file the fetch wrote.
    EXPECT_TRUE(searchNode(linkDefs->root(), "PO_loc", {"text"}, {"New"}));
    EXPECT_EQ(window.gridRefills, 1);
    EXPECT_TRUE(poListHas("Collect alarm definitions"));
    EXPECT_TRUE(poListHas("Definitions collected from Priva Office"));
    EXPECT_TRUE(poListHas("Undefined links found!"));
    // The undefined links reach the receiver as system alarm 9.
    EXPECT_EQ(lines(), std::vector<std::string>{kSys9});

    clock.advance(8h);  // the refresh restarted the 8-hour timer; its fetch comes after the watchdog and the poll
    // The three returns to Wait are the watchdog, the poll and the definitions fetch.
    runToWait();
    runToWait();
    runToWait();
    EXPECT_EQ(count(kSys9), 2);
    // 28800 s is the 8 hours.
    EXPECT_EQ(loop->definitionsTimer().interval, 28800);

    fetch.onFetch = [this](int) { fail(); };  // a failed fetch reloads nothing
    gs.refreshRequest = true;
    runToWait();
    EXPECT_EQ(count(kSys9), 2);
    // The grid is refilled after a failed fetch too, but no alarm 9 is sent.
    EXPECT_EQ(window.gridRefills, 2);

    // Without a language the line is the caller's own default: nothing but the mark.
    resetLangTexts();
    poList.clear();
    fetch.onFetch = [this](int) { succeed(); };
    gs.refreshRequest = true;
    runToWait();
    EXPECT_TRUE(poListHas("_"));
}

TEST_F(LoopFixture, FetchesThatNeverEndTimeOutAndTheWatchdogKeepsItsCadenceMeanwhile) {
    // No fetch ever ends on its own.
    fetch.onFetch = {};
    steps(3);
    clock.advance(10s);
    steps(2);  // 3 -> 7 -> 8
    clock.advance(50s);
    steps(3);  // the watchdog is due while the loop waits: 8 -> 12 -> 13 -> 8
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::WaitAlarms));
    EXPECT_EQ(count("[ZAM WD 09 1]"), 1);
    // The alarms wait began with the fetch; 50 s plus 9 s makes 59 s, and it is still waiting.
    clock.advance(9s);
    steps(1);
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::WaitAlarms));
    // At 60 s the wait runs out: the timeout is logged and the fault set.
    clock.advance(1s);
    steps(1);
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::CheckAlarms));  // the old document is still worked through
    EXPECT_TRUE(poListHas("Timeout collecting alarms!"));
    EXPECT_EQ(gs.faultStatus, kFaultPriva);

    // Jumps straight to the definitions fetch; 400 s later it has timed out as well.
    machine.setState(MainLoop::State::GetDefinitions);
    steps(1);
    clock.advance(400s);
    runToWait();
    EXPECT_TRUE(poListHas("Timeout collecting definitions!"));
    // A second watchdog went out during that wait.
    EXPECT_EQ(count("[ZAM WD 09 1]"), 2);

    // A request that ran into its own time limit takes the same path.
    poList.clear();
    // The request ends done with timedOut set, so the loop goes straight to CheckAlarms with the
    // same timeout line.
    fetch.onFetch = [this](int) {
        fetch.timedOut = true;
        fetch.done = true;
    };
    clock.advance(10s);
    steps(3);  // 3 -> 7 -> 8 -> 9
    EXPECT_EQ(machine.state(), unsigned(MainLoop::State::CheckAlarms));
    EXPECT_TRUE(poListHas("Timeout collecting alarms!"));

    resetLangTexts();  // without a language, the caller's own default
    runToWait();
    clock.advance(10s);
    steps(3);
    EXPECT_TRUE(poListHas("_Timeout collecting alarms !"));
}

TEST_F(LoopFixture, NoFetchStartsWhileAWorkerIsStillRunning) {
    steps(3);
    // While a worker runs, both polls are skipped, and the skip is logged once.
    fetch.running = true;
    poll();
    poll();
    EXPECT_TRUE(fetch.urls.empty());
    EXPECT_EQ(std::count(poList.begin(), poList.end(), "Priva Office request still running; the next waits for it"), 1);
    gs.refreshRequest = true;
    steps(2);  // 3 -> 4 -> back to 3, still wanted
    EXPECT_TRUE(fetch.urls.empty());
    fetch.running = false;
    // Once the worker stops, the next step from Wait starts the definitions fetch that stayed
    // wanted.
    steps(2);
    EXPECT_EQ(fetch.urls, std::vector<std::string>{"http://po.example:8080/office/alarm/alarmserverconfig"});
}

TEST_F(LoopFixture, AnErrorInAStepIsLoggedWithItsStateAndTheLoopRestarts) {
    // WaitDefinitions shows as state 5, and point None adds no sub part.
    EXPECT_EQ(MainLoop::errorLine(MainLoop::State::WaitDefinitions, MainLoop::WaitAlarmsPoint::None, "loc", "boom",
                                  "std::runtime_error"),
              "<tmmMain, state:5><loc><boom><std::runtime_error>");
    steps(3);
    // The fetch start in state 7 throws. The error is logged with that state, and the loop
    // restarts at state 1.
    fetch.throwOnStart = true;
    clock.advance(10s);
    steps(2);
    EXPECT_EQ(machine.state(), 1u);
    std::string log = test::readFile(dir.file("ZAMPO.LOG"));
    EXPECT_NE(log.find("<<tmmMain, state:7><Exception tZamTimeMachine in module "), std::string::npos) << log;
    EXPECT_NE(log.find("><no worker><std::runtime_error>>\r\n"), std::string::npos) << log;

    fetch.throwOnStart = false;
    // Reading the message throws in state 8 at sub point 5, which the logged line records.
    fetch.throwOnMessage = true;
    steps(3);
    clock.advance(10s);
    steps(3);
    log = test::readFile(dir.file("ZAMPO.LOG"));
    EXPECT_NE(log.find("<<tmmMain, state:8><sub 5><Exception tZamTimeMachine"), std::string::npos) << log;
    EXPECT_EQ(machine.state(), 1u);
}
