/*
 * Exercises CLayerSet as a tree of named nodes: the order of draw and update passes, numeric names
 * that compare by value, dotted paths that build groups, and an edit child map that reaches the
 * screen only at commit. RecordingLayer appends one log entry per update or draw it receives,
 * tagging each draw with the x translation it was given. Each test reads that log back to see
 * which nodes a pass reached, in what order and at what offset.
 */
#include "display/layer_set.h"

#include "common/charset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmira {
namespace {

// A page that records the passes that reach it.
class RecordingLayer : public CLayer {
public:
    // The log is borrowed: the fixture's vector outlives every leaf that writes to it.
    RecordingLayer(std::string name, std::vector<std::string>* log)
        : name_(std::move(name)), log_(log) {}
    // A copy logs under the same name into the same log; layer properties come along only when
    // copyProperties is set.
    std::shared_ptr<IDisplayObject> clone(bool copyProperties) const override {
        auto copy = std::make_shared<RecordingLayer>(name_, log_);
        if (copyProperties) copy->copyLayerProperties(*this);
        return copy;
    }
    void onUpdate(const CMatrix2D&, float, int) override { log_->push_back("u" + name_); }
    // The translation is truncated to int so expectations such as "dz@7" show where a group placed
    // its child.
    void onDraw(const CMatrix2D& m, float, int) override {
        log_->push_back("d" + name_ + "@" + std::to_string(static_cast<int>(m.tx)));
    }

private:
    std::string name_;
    std::vector<std::string>* log_;
};

class LayerSetTest : public ::testing::Test {
protected:
    std::shared_ptr<CLayerSet> leaf(const std::string& name) {
        return std::make_shared<CLayerSet>(std::make_shared<RecordingLayer>(name, &log),
                                           kCharsetUtf8);
    }
    // drawn() draws the root's front page and then consumes its change bits, so the log holds only
    // this pass.
    std::vector<std::string> drawn() {
        log.clear();
        root.draw(CMatrix2D(), 1);
        root.commitChanges();
        return log;
    }

    CLayerSet root{kCharsetUtf8};
    std::vector<std::string> log;
};

TEST_F(LayerSetTest, ChildrenDrawBottomUpAndUpdateTopDown) {
    for (const char* n : {"10", "B", "2", "a", "-1"})
        root.setChild(n, leaf(n));
    root.commit();
    // Numeric names order by value (-1, 2, 10) ahead of the others, which come here as B before a;
    // update visits the same children in exact reverse.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"d-1@0", "d2@0", "d10@0", "dB@0", "da@0"}));
    log.clear();
    root.update(CMatrix2D(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"ua", "uB", "u10", "u2", "u-1"}));
}

TEST_F(LayerSetTest, NumericNamesOfEqualValueAreOneChild) {
    auto one = leaf("one");
    // "01" and "1" have the same value, so they name one slot: the lookup finds it, and the second
    // set replaces it.
    root.setChild("01", one);
    EXPECT_EQ(root.child("1"), one);
    root.setChild("1", leaf("other"));
    EXPECT_EQ(root.editChildMap().size(), 1u);
    EXPECT_NE(root.child("01"), one);
}

TEST_F(LayerSetTest, PathsMakeGroupsAndNeverRunThroughALeaf) {
    auto z = leaf("z");
    // Each missing step of the path becomes a group-mode CLayerSet.
    root.setChild("x.y.z", z);
    EXPECT_EQ(root.child("x.y.z"), z);
    auto x = std::dynamic_pointer_cast<CLayerSet>(root.child("x"));
    ASSERT_TRUE(x);
    EXPECT_EQ(x->mode(), CLayerSet::kModeGroup);
    ASSERT_TRUE(root.child("x.y"));

    root.setChild("a", leaf("a"));
    EXPECT_EQ(root.child("a.b"), nullptr);
    root.setChild("a.b", leaf("b"));  // through a leaf: nothing happens
    EXPECT_EQ(root.child("a.b"), nullptr);
    EXPECT_EQ(root.child(""), nullptr);
    EXPECT_EQ(root.child("missing"), nullptr);
    root.setChild("missing.deeper", nullptr);  // deleting a missing path makes nothing
    EXPECT_EQ(root.child("missing"), nullptr);

    // A group's children live in its coordinate space.
    x->setLeft(7);
    root.commit();
    // Groups log nothing themselves; a sorts before x, and z is drawn at x's left of 7.
    EXPECT_EQ(drawn(), (std::vector<std::string>{"da@0", "dz@7"}));
}

TEST_F(LayerSetTest, EditsShowOnlyAfterCommit) {
    auto oldA = leaf("old");
    root.setChild("a", oldA);
    root.commit();
    EXPECT_FALSE(root.diverged());

    auto newA = leaf("new");
    root.setChild("a", newA);
    root.setChild("b", leaf("b"));
    // Edits leave the set diverged until commit.
    EXPECT_TRUE(root.diverged());
    EXPECT_EQ(root.child("a"), newA);                          // lookups see the edit state
    EXPECT_EQ(drawn(), (std::vector<std::string>{"dold@0"}));  // the screen the old one
    log.clear();
    // drawBack draws the edit map, which is what the next commit will put on screen.
    root.drawBack(CMatrix2D(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"dnew@0", "db@0"}));

    root.commit();
    EXPECT_FALSE(root.diverged());
    EXPECT_EQ(drawn(), (std::vector<std::string>{"dnew@0", "db@0"}));

    root.setChild("b", nullptr);
    EXPECT_EQ(root.child("b"), nullptr);
    // A removal is an edit too: the front map keeps both children until commit.
    EXPECT_EQ(root.frontChildMap().size(), 2u);
    root.commit();
    EXPECT_EQ(drawn(), (std::vector<std::string>{"dnew@0"}));
}

TEST_F(LayerSetTest, BackPageIsACopyUntilCommitAndSettersReachBothPages) {
    auto a = leaf("a");
    root.setChild("a", a);
    root.commit();

    a->backPage()->setLeft(30);  // a tag's edit: only the back page
    EXPECT_EQ(a->left(), 0);
    EXPECT_EQ(a->backPage()->left(), 30);
    a->setTop(5);  // through the node: both pages
    EXPECT_EQ(a->top(), 5);
    EXPECT_EQ(a->backPage()->top(), 5);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"da@0"}));

    // Committing the root carries the child's back page to its front, so the left of 30 shows.
    root.commit();
    EXPECT_EQ(a->left(), 30);
    EXPECT_EQ(drawn(), (std::vector<std::string>{"da@30"}));
}

TEST_F(LayerSetTest, ZeroScaleGroupHidesItsChildren) {
    root.setChild("g.c", leaf("c"));
    root.commit();
    auto g = std::dynamic_pointer_cast<CLayerSet>(root.child("g"));
    // At x scale 0 the group's children are neither drawn nor updated.
    g->setXScale(0);
    EXPECT_TRUE(drawn().empty());
    log.clear();
    root.update(CMatrix2D(), 1);
    EXPECT_TRUE(log.empty());
}

TEST(LayerSetPath, SplitsOnlyAtWholeCharacters) {
    // In Shift_JIS 0x81 leads a two-byte character, so the '.' after it is its second byte.
    CLayerSet root(kCharsetShiftJis);
    auto inner = std::make_shared<CLayerSet>(std::make_shared<CLayer>(), kCharsetShiftJis);
    root.setChild("\x81..b", inner);
    EXPECT_EQ(root.child("\x81..b"), inner);
    ASSERT_EQ(root.editChildMap().size(), 1u);
    // The split comes at the second '.', so the root holds one group keyed by the two-byte
    // character, with inner below it as "b".
    EXPECT_EQ(root.editChildMap().begin()->first, "\x81.");
}

}  // namespace
}  // namespace velmira
