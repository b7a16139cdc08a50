// Timed sequences and delayed calls: when they resume, how time scale and
// switching off affect them, and how they stop.
#include "TestSupport.h"
#include "platform/Time.h"

namespace {

// Writes down what happens to it in order, stamping entries with the frame number where the frame
// matters. Its own update logs as well, so the tests look for particular entries or clear the log
// before they compare it.
class Seq : public Behaviour {
public:
    std::vector<std::string> log;
    int starts = 0;

    // One kind picks one of the three waits. The entry before the wait shows that the body was
    // entered, and the stamped one after it shows the frame in which it went on.
    Task waits(int kind, double seconds) {
        log.push_back("begin");
        if (kind == 0) co_await wait(seconds);
        if (kind == 1) co_await waitRealtime(seconds);
        if (kind == 2) co_await nextFrame();
        log.push_back("resumed@" + std::to_string(Time::frameCount()));
    }
    // Has no end of its own and logs before it waits. One run therefore gives one tick inside the
    // starting call and one more for each frame it lives through.
    Task loop() {
        for (;;) {
            log.push_back("tick");
            co_await nextFrame();
        }
    }
    // Stops its own run from inside it. The code goes on up to the next co_await and must not come
    // back from there.
    Task selfStop() {
        log.push_back("before");
        stopAllSequences();
        co_await nextFrame();
        log.push_back("never");
    }
    // The wait comes first so that the empty reference is used in a later frame's resumption and
    // not inside the call that starts the sequence.
    Task fault(Ref<Text> missing) {
        co_await nextFrame();
        missing->setText("boom");
        log.push_back("never");
    }
    Task endOfFrameThenNext() {
        co_await endOfFrame();
        log.push_back("eof@" + std::to_string(Time::frameCount()));
        co_await endOfFrame();
        log.push_back("eof@" + std::to_string(Time::frameCount()));
    }
    void Ping() { log.push_back("ping@" + std::to_string(Time::frameCount())); }
    Task Named() { return loop(); }

    // These names are what invokeLater, cancelInvokes and startSequence look up when they are
    // given a string, as the last test does.
    static void reflect(Reflect<Seq>& r) { r.op("Ping", &Seq::Ping).sequence("Named", &Seq::Named); }

protected:
    void start() override { ++starts; }
    void update() override { log.push_back("update@" + std::to_string(Time::frameCount())); }
};

class Sequences : public EngineTest {
protected:
    Sequences() {
        // The fixture is built anew for each test, but a static local is initialised once per
        // process, so Seq is registered only once.
        static bool done = [] {
            typeRegistry().add<Seq>("Seq");
            return true;
        }();
        (void)done;
        SceneObject& o = e.createObject("runner");
        s = &o.addComponent<Seq>();
        e.activateRoots({&o});
    }
    // Compares whole entries: "tick" can be counted this way, but a stamped entry is found only
    // with its exact frame number.
    int countOf(const std::string& entry) const {
        return static_cast<int>(std::count(s->log.begin(), s->log.end(), entry));
    }
    Seq* s;
};

TEST_F(Sequences, FirstStepRunsInsideTheStartingCall) {
    s->startSequence(s->waits(0, 1));
    EXPECT_EQ(s->log, std::vector<std::string>{"begin"});
}

TEST_F(Sequences, AZeroWaitResumesNextFrameAfterThatFramesFirstFrameHooks) {
    e.frame(kDt);  // frame 1
    s->startSequence(s->waits(0, 0));
    // A behaviour switched on now has its first-frame hook at frame 2, before the resumption.
    SceneObject& late = e.createObject("late");
    auto& other = late.addComponent<Seq>();
    e.activateRoots({&late});
    // Read before the frame runs, to show that activating the object does not call start by
    // itself; the frame does.
    int startsBefore = other.starts;
    e.frame(kDt);  // frame 2
    EXPECT_EQ(startsBefore, 0);
    EXPECT_EQ(other.starts, 1);
    // Being the last entry also puts the resumption after the runner's own "update@2".
    EXPECT_EQ(s->log.back(), "resumed@2");
}

TEST_F(Sequences, WaitsAgainstTimeScale) {
    struct Row {
        int kind;  // 0 scaled, 1 real, 2 next frame
        double seconds;
        float scale;
        int frames;
        bool resumed;
    };
    // The counts take sixty frames to a second: 1.0 s at scale 1 is still waiting after 59 frames
    // and done after 60, and at scale 0.5 it needs 120. At scale 0 a scaled wait never ends, while
    // a real one still ends at 60.
    const Row rows[] = {
        {0, 1.0, 1, 59, false}, {0, 1.0, 1, 60, true},  {0, 1.0, 0, 600, false}, {0, 1.0, 0.5f, 119, false},
        {0, 1.0, 0.5f, 120, true}, {1, 1.0, 0, 60, true}, {1, 1.0, 0, 59, false}, {2, 0, 0, 1, true},
        {0, 0, 0, 1, true} /* a zero wait is still just one frame */,
    };
    for (const Row& r : rows) {
        // Rows that expect no resumption leave their sequence waiting. Without this stop it could
        // resume during a later row and be taken for that row's own.
        s->stopAllSequences();
        s->log.clear();
        Time::setTimeScale(r.scale);
        s->startSequence(s->waits(r.kind, r.seconds));
        frames(r.frames);
        // Matches the start of the entry only, because the frame number at its end depends on how
        // many frames the earlier rows ran.
        bool resumed = std::any_of(s->log.begin(), s->log.end(), [](auto& l) { return l.rfind("resumed", 0) == 0; });
        EXPECT_EQ(resumed, r.resumed) << "kind " << r.kind << " seconds " << r.seconds << " scale " << r.scale
                                      << " frames " << r.frames;
    }
}

TEST_F(Sequences, StopByNameEndsEveryRunOfThatName) {
    s->startSequence(s->loop(), "A");
    s->startSequence(s->loop(), "A");
    s->startSequence(s->loop(), "B");
    EXPECT_EQ(countOf("tick"), 3);
    // Two runs share the name A and both must go. Two frames of B alone then give the two ticks
    // expected below.
    s->stopSequences("A");
    s->log.clear();
    frames(2);
    EXPECT_EQ(countOf("tick"), 2) << "only B runs on";
}

TEST_F(Sequences, RunsKeepTickingWhileOthersStopAndSlotsAreReused) {
    // Runs named by number; stopping some (the highest among them) and
    // starting new ones into freed slots must never leave a live run behind.
    const char* names[] = {"0", "1", "2", "3", "4", "5", "6", "7"};
    for (int i = 0; i < 5; ++i) s->startSequence(s->loop(), names[i]);
    // Stops the last run started, then two from the middle, leaving 0 and 2. Runs 5, 6 and 7 start
    // after that and 7 is stopped again, so four runs tick in each of the three frames, 12 ticks
    // in all.
    for (const char* stop : {"4", "1", "3"}) s->stopSequences(stop);
    s->startSequence(s->loop(), names[5]);
    s->startSequence(s->loop(), names[6]);
    s->startSequence(s->loop(), names[7]);
    s->stopSequences("7");
    s->log.clear();
    frames(3);
    EXPECT_EQ(countOf("tick"), 3 * 4) << "runs 0, 2, 5 and 6 are live";
    s->stopAllSequences();
    s->log.clear();
    frames(2);
    EXPECT_EQ(countOf("tick"), 0);
}

TEST_F(Sequences, SwitchingOffOrDestroyingTheOwnerEndsItsSequences) {
    s->startSequence(s->loop());
    s->object().setActive(false);
    // Switching back on must not revive the sequence. The behaviour's updates may log again, so
    // only ticks are counted.
    s->object().setActive(true);
    s->log.clear();
    frames(2);
    EXPECT_EQ(countOf("tick"), 0);

    s->startSequence(s->loop());
    // From the end of the next frame s points to a freed behaviour, so nothing below may touch it
    // or its log.
    World::destroy(s->object());
    e.frame(kDt);  // destroyed at the end of this frame
    EXPECT_EQ(e.liveObjectCount(), 0u);
    frames(2);  // a resumed frame of a freed behaviour would crash under the sanitizers
}

TEST_F(Sequences, StoppingItselfEndsAtTheNextWait) {
    s->startSequence(s->selfStop());
    frames(2);
    EXPECT_EQ(countOf("before"), 1);
    EXPECT_EQ(countOf("never"), 0);
}

TEST_F(Sequences, AFaultEndsTheSequenceWithOneLine) {
    s->startSequence(s->fault(Ref<Text>()));
    frames(3);
    EXPECT_EQ(countOf("never"), 0);
    // Three frames run but the line comes once: the faulted sequence is over and is not resumed to
    // fail again.
    EXPECT_EQ(count("error: Seq on \"runner\": Text reference is empty"), 1);
}

TEST_F(Sequences, EndOfFrameWaitsResumeAfterTheFramesUpdatesThenOncePerFrame) {
    e.frame(kDt);
    // Drops the entry of frame 1's update, so that the whole log can be compared below.
    s->log.clear();
    s->startSequence(s->endOfFrameThenNext());
    e.frame(kDt);
    e.frame(kDt);
    // Started between frames, the first end of frame is frame 2's.
    EXPECT_EQ(s->log, (std::vector<std::string>{"update@2", "eof@2", "update@3", "eof@3"}));
}

TEST_F(Sequences, DelayedCallsAndNamedSequences) {
    e.frame(kDt);
    s->invokeLater("Ping", 0.5f);
    s->invokeLater("Ping", 0.5f);
    // Cancelling by name must drop both pending calls. The one made after it is the only one left,
    // which is why a single ping is expected at the end.
    s->cancelInvokes("Ping");
    s->invokeLater("Ping", 0.5f);
    Time::setTimeScale(0);
    frames(100);
    // The calls were made after frame 1, and 0.5 s is 30 frames, so frame 31 is where the ping
    // would land if the pause did not hold it.
    EXPECT_EQ(countOf("ping@31"), 0) << "scaled delay holds while paused";
    Time::setTimeScale(1);
    s->log.clear();
    frames(30);
    EXPECT_EQ(std::count_if(s->log.begin(), s->log.end(), [](auto& l) { return l.rfind("ping", 0) == 0; }), 1);

    s->log.clear();
    s->startSequence("Named");
    EXPECT_EQ(countOf("tick"), 1);
    // A sequence started by its registered name is also stopped by it. The one tick still counted
    // after two frames is the one from the starting call.
    s->stopSequences("Named");
    frames(2);
    EXPECT_EQ(countOf("tick"), 1);
}

}  // namespace
