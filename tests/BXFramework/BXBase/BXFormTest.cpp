// BXForm and BXDialog: object ownership, draw layers, focus, resources, the update step and the
// default drawing.
#include "StandIn.h"

#include <gtest/gtest.h>

namespace {

using standin::Fixture;
using standin::Journal;
using standin::TestDialog;
using standin::TestForm;
using standin::TestObject;

// The shared setting for most tests below is a form "F" with three draw layers, numbered 0 to 2,
// already added to the application. The tests hold plain pointers to it and delete neither the
// form nor, as a rule, the objects they make on it, since the form owns those.
class BXFormTest : public ::testing::Test, public Fixture {
protected:
    void SetUp() override
    {
        m_pForm = new TestForm(m_journal, "F", 3);
        m_pApp->add(m_pForm);
        // Drops whatever making and adding the form wrote, so a test that compares the whole
        // journal sees only its own events.
        m_journal.clear();
    }
    // Copies a layer into a std::vector so that a test can compare content and order in one
    // expectation. The entries are compared as addresses, so it is identity that counts.
    std::vector<void*> layer(int n) const
    {
        std::vector<void*> result;
        const BXVector& objects = m_pForm->getDrawLayer(n);
        for (int i = 0; i < objects.size(); i++)
            result.push_back(objects[i]);
        return result;
    }
    TestForm* m_pForm = nullptr;
};

TEST_F(BXFormTest, NewObjectsJoinTheListAndLayerZero)
{
    // The constructor alone registers the object with the form. No add call follows, and the form
    // becomes responsible for deleting it.
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    auto* p2 = new TestObject(m_pForm, m_journal, "o2");
    EXPECT_EQ(m_pForm->getObjects().size(), 2);
    EXPECT_EQ(layer(0), (std::vector<void*>{p1, p2}));
    EXPECT_EQ(p1->getOwner(), m_pForm);
}

TEST_F(BXFormTest, DrawLayersWithAndWithoutExclusive)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    auto* p2 = new TestObject(m_pForm, m_journal, "o2");
    // With false the object keeps the layers it already has, so o1 is now in layers 0 and 2.
    p1->addToDrawLayer(2, false);
    EXPECT_EQ(layer(0), (std::vector<void*>{p1, p2}));
    EXPECT_EQ(layer(2), (std::vector<void*>{p1}));
    // With true the object leaves its other layers, so o2 moves from layer 0 to layer 1.
    p2->addToDrawLayer(1, true);
    EXPECT_EQ(layer(0), (std::vector<void*>{p1}));
    EXPECT_EQ(layer(1), (std::vector<void*>{p2}));
    p1->removeFromDrawLayer(0);
    EXPECT_TRUE(layer(0).empty());

    // An object in two layers is drawn once per layer, layers in order.
    m_journal.clear();
    m_pForm->onDraw(m_pGraphics, 0, 0);
    // o2 comes first although it was made later, because layer 1 is drawn before layer 2. o1 shows
    // up once, having left layer 0 above.
    EXPECT_EQ(m_journal.with("o"), (std::vector<std::string>{"o2 draw 1 at 0,0", "o1 draw 2 at 0,0"}));
}

TEST_F(BXFormTest, RemoveAllDeletesFromTheLastMade)
{
    new TestObject(m_pForm, m_journal, "o1");
    new TestObject(m_pForm, m_journal, "o2");
    auto* p3 = new TestObject(m_pForm, m_journal, "o3");
    // Gives the focus to an object that is about to be deleted, so removeAll also has a focus
    // pointer to clear.
    p3->setFocus();
    m_journal.clear();
    m_pForm->removeAll();
    // There is no "o3 unfocus" line: removeAll drops the focus without telling the object, unlike
    // the update step, which does tell it.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o3 deleted", "o2 deleted", "o1 deleted"}));
    EXPECT_EQ(m_pForm->getObjects().size(), 0);
    EXPECT_TRUE(layer(0).empty());
    EXPECT_EQ(m_pForm->getFocus(), nullptr);
}

TEST(BXFormOwnershipTest, DestructorDeletesTheFirstMadeFirst)
{
    // Declared outside the block because the objects still write to it while the form is being
    // destroyed.
    Journal journal;
    {
        TestForm form(journal, "F");
        new TestObject(&form, journal, "o1");
        new TestObject(&form, journal, "o2");
        journal.clear();
    }
    // The destructor goes from the first object to the last, the opposite of removeAll. Code that
    // depends on the order of deletion must know which of the two runs.
    EXPECT_EQ(journal.m_Lines, (std::vector<std::string>{"o1 deleted", "o2 deleted"}));
}

TEST_F(BXFormTest, DeletingAnObjectDirectlyLeavesNoDanglingEntry)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    auto* p2 = new TestObject(m_pForm, m_journal, "o2");
    // Puts o1 in every place where the form may keep a pointer to it: the object list, two layers
    // and the focus. The delete below has to clear them all.
    p1->addToDrawLayer(2, false);
    p1->setFocus();
    delete p1;
    EXPECT_EQ(m_pForm->getObjects().size(), 1);
    EXPECT_EQ(layer(0), (std::vector<void*>{p2}));
    EXPECT_TRUE(layer(2).empty());
    EXPECT_EQ(m_pForm->getFocus(), nullptr);
    // No expectation follows these two calls. They run the form after the deletion, when a
    // leftover pointer to o1 could still be followed.
    m_pForm->update(33);
    m_pForm->onMouseUp(0, 0);
}

TEST_F(BXFormTest, FocusChangesTellTheOldObjectFirst)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    auto* p2 = new TestObject(m_pForm, m_journal, "o2");
    p1->setFocus();
    EXPECT_TRUE(p1->isInFocus());
    m_journal.clear();
    p2->setFocus();
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o1 unfocus", "o2 focus"}));
    m_journal.clear();
    p2->setFocus(); // already has it
    p1->removeFocus(); // does not hold it
    // Neither call may notify anyone. The second must also not take the focus from o2 merely
    // because o1 asked to give it up.
    EXPECT_TRUE(m_journal.m_Lines.empty());
    EXPECT_TRUE(p2->isInFocus());

    // The form can veto a change of focus. The request is then dropped and the old holder keeps
    // the focus.
    m_pForm->m_bAllowFocus = false;
    p1->setFocus();
    EXPECT_TRUE(p2->isInFocus()) << "the form refused the change";
    m_pForm->m_bAllowFocus = true;
    p2->removeFocus();
    EXPECT_EQ(m_pForm->getFocus(), nullptr);
}

TEST_F(BXFormTest, UpdateWalksBackwardsAndDeletesFinishedObjects)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    auto* p2 = new TestObject(m_pForm, m_journal, "o2");
    new TestObject(m_pForm, m_journal, "o3");
    // A finished object still gets this one update call; the form deletes it straight afterwards,
    // before going on to the next object.
    p2->m_bAlive = false;
    p2->addToDrawLayer(1, false);
    m_journal.clear();
    m_pForm->update(40);
    // Walking down from the last index keeps the deletion harmless: removing o2 at index 1 moves
    // only o3, which has had its turn, while o1 stays at index 0. The form's own update comes
    // after all the objects.
    EXPECT_EQ(m_journal.m_Lines,
              (std::vector<std::string>{"o3 update 40", "o2 update 40", "o2 deleted", "o1 update 40", "F update 40"}));
    EXPECT_EQ(m_pForm->getObjects().size(), 2);
    EXPECT_TRUE(layer(1).empty());
    EXPECT_EQ(m_pForm->getObjects()[0], p1);
}

TEST_F(BXFormTest, FinishedObjectInFocusLosesItBeforeDeletion)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    p1->setFocus();
    p1->m_bAlive = false;
    m_journal.clear();
    m_pForm->update(33);
    // The unfocus call must come while the object still exists, so it stands between the object's
    // last update and its deletion.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"o1 update 33", "o1 unfocus", "o1 deleted", "F update 33"}));
    EXPECT_EQ(m_pForm->getFocus(), nullptr);
}

TEST_F(BXFormTest, FinishedObjectInFocusGoesEvenWhenTheFormRefusesFocusChanges)
{
    auto* p1 = new TestObject(m_pForm, m_journal, "o1");
    p1->setFocus();
    // Set only after setFocus, since the form would otherwise have refused to give o1 the focus at
    // all. The veto then must not keep a finished object alive or leave the focus pointing at it.
    m_pForm->m_bAllowFocus = false;
    p1->m_bAlive = false;
    m_pForm->update(33);
    EXPECT_EQ(m_pForm->getFocus(), nullptr);
    EXPECT_EQ(m_pForm->getObjects().size(), 0);
}

// An object that spawns another and removes a third during its update, as battle actors do.
class SpawningObject : public TestObject {
public:
    SpawningObject(BXForm* pForm, Journal& journal, TestObject* pVictim)
        : TestObject(pForm, journal, "spawner"), m_pVictim(pVictim), m_journal2(journal)
    {
    }
    // Writes its own update line first, then deletes the victim and makes the child, both while
    // the form is in the middle of walking its objects. The base result is dropped, so this object
    // reports true whatever m_bAlive holds.
    bool onUpdate(int nElapsed) override
    {
        TestObject::onUpdate(nElapsed);
        if (m_pVictim != nullptr) {
            delete m_pVictim;
            // Clearing the pointer makes this a one-time event; the next update would otherwise
            // delete the victim again.
            m_pVictim = nullptr;
            new TestObject(getOwner(), m_journal2, "child");
        }
        return true;
    }
    TestObject* m_pVictim;
    Journal& m_journal2;
};

TEST_F(BXFormTest, ObjectsMadeOrDeletedDuringTheUpdateAreHandledSafely)
{
    auto* pVictim = new TestObject(m_pForm, m_journal, "victim");
    new TestObject(m_pForm, m_journal, "other");
    // The list is victim 0, other 1, spawner 2, and the spawner goes first. Deleting the victim
    // shifts other to 0 and the spawner to 1, so a bare countdown from 2 to 1 would update the
    // spawner twice and the walk has to allow for such shifts.
    new SpawningObject(m_pForm, m_journal, pVictim);
    m_journal.clear();
    m_pForm->update(10);
    // The child waits for the next step; the victim is gone before its turn.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"spawner update 10", "victim deleted", "other update 10", "F update 10"}));
    m_journal.clear();
    m_pForm->update(10);
    EXPECT_EQ(m_journal.with("child"), (std::vector<std::string>{"child update 10"}));
}

TEST_F(BXFormTest, ResourcesInitOnceAndLoadWhenUnloaded)
{
    // This form is never added to the application, so only the calls below drive it. The name "G"
    // keeps its lines apart from those of the fixture's form.
    TestForm form(m_journal, "G");
    form.loadResources();
    form.loadResources();
    form.unloadResources();
    form.unloadResources();
    form.loadResources();
    // Six calls leave four lines: a repeated load or unload does nothing, and loading again after
    // an unload does not repeat the init step.
    EXPECT_EQ(m_journal.m_Lines, (std::vector<std::string>{"G init", "G load", "G unload", "G load"}));
    EXPECT_TRUE(form.isInitialised());
    EXPECT_TRUE(form.isLoaded());
    form.show();
    EXPECT_EQ(form.getRedrawCount(), 3);
    form.hide();
    EXPECT_EQ(form.getRedrawCount(), 2);
}

// A form that reports each background paint, to show when widgets may repaint under themselves.
class BackgroundForm : public TestForm {
public:
    using TestForm::TestForm;
    // A null rectangle stands for the whole background, any other for a partial repair. The
    // override paints nothing and only notes which of the two was asked for.
    void onDrawBackground(BXGraphics*, const BXRect* pRect, int, int) override
    {
        m_journal.add(pRect == nullptr ? "background all" : "background part");
    }
};

class RepaintingObject : public TestObject {
public:
    using TestObject::TestObject;
    // Asks for a partial background repair from inside its own draw call, while the form is still
    // going through its layers.
    void onDraw(BXGraphics* pGraphics, int x, int y, int nLayer) override
    {
        TestObject::onDraw(pGraphics, x, y, nLayer);
        BXRect part(0, 0, 10, 10);
        getOwner()->drawBackground(pGraphics, &part, x, y);
    }
};

TEST(BXFormDrawTest, DefaultDrawInvalidatesPaintsTheBackgroundThenTheLayers)
{
    Fixture fixture;
    auto* pForm = new BackgroundForm(fixture.m_journal, "F", 2);
    fixture.m_pApp->add(pForm);
    auto* p1 = new RepaintingObject(pForm, fixture.m_journal, "o1");
    auto* p2 = new TestObject(pForm, fixture.m_journal, "o2");
    p2->addToDrawLayer(1, true);
    fixture.m_journal.clear();
    pForm->onDraw(fixture.m_pGraphics, 0, 0);
    EXPECT_EQ(p1->m_nInvalidated, 1);
    EXPECT_EQ(p2->m_nInvalidated, 1);
    // While the layers draw, a widget's background repair is not needed: the whole
    // background was just painted.
    EXPECT_EQ(fixture.m_journal.with("background"), (std::vector<std::string>{"background all"}));
    EXPECT_EQ(pForm->getRedrawCount(), 0);
    EXPECT_FALSE(pForm->isDrawing());
    fixture.m_journal.clear();
    BXRect part(0, 0, 1, 1);
    // The same kind of partial call that wrote nothing from inside o1's draw does its work here,
    // so the suppression must end when onDraw returns.
    pForm->drawBackground(fixture.m_pGraphics, &part, 0, 0);
    EXPECT_EQ(fixture.m_journal.m_Lines, (std::vector<std::string>{"background part"}));
}

TEST(BXFormDrawTest, FocusedObjectWithTooltipLinesAsksTheApplication)
{
    Fixture fixture;
    auto* pForm = new TestForm(fixture.m_journal, "F");
    fixture.m_pApp->add(pForm);
    auto* pObject = new TestObject(pForm, fixture.m_journal, "o1");
    BXVector lines;
    // The object refers to this list rather than to a copy, so the line added further down is seen
    // by the second draw.
    pObject->m_pToolTip = &lines;
    pObject->setFocus();
    pForm->onDraw(fixture.m_pGraphics, 0, 0);
    EXPECT_EQ(fixture.m_pApp->m_nToolTipCalls, 0) << "an empty line list draws nothing";
    // The expectations look only at how many lines there are, so the address of a local int will
    // do as an entry.
    int nLine = 0;
    lines.add(&nLine);
    pForm->onDraw(fixture.m_pGraphics, 0, 0);
    EXPECT_EQ(fixture.m_pApp->m_nToolTipCalls, 1);
    EXPECT_EQ(fixture.m_pApp->m_nToolTipLines, 1);
    // Not a widget: its position stands in for the tooltip position.
    EXPECT_EQ(fixture.m_pApp->m_nToolTipX, 11);
    EXPECT_EQ(fixture.m_pApp->m_nToolTipY, 22);
}

TEST(BXDialogDrawTest, DialogDrawsAllObjectsInOrderOnLayerZeroThenOnTop)
{
    Fixture fixture;
    auto* pForm = new TestForm(fixture.m_journal, "F");
    auto* pDialog = new TestDialog(fixture.m_journal, "D");
    fixture.m_pApp->add(pForm);
    fixture.m_pApp->add(pDialog);
    auto* p1 = new TestObject(pDialog, fixture.m_journal, "o1");
    new TestObject(pDialog, fixture.m_journal, "o2");
    // o1 leaves layer 0 and is still drawn first, which shows that a dialog goes through its
    // object list and not through its layer.
    p1->removeFromDrawLayer(0);
    fixture.m_journal.clear();
    pDialog->onDraw(fixture.m_pGraphics, 3, 4);
    EXPECT_EQ(fixture.m_journal.m_Lines,
              (std::vector<std::string>{"D draw 3,4", "o1 draw 0 at 3,4", "o2 draw 0 at 3,4", "D on top"}));
    EXPECT_EQ(pDialog->getDrawLayerCount(), 1);
}

TEST(BXFormDeathTest, ProgrammingErrorsAssert)
{
    Journal journal;
    // The second argument is a pattern matched against the error output, so rewording a condition
    // in the form means changing it here too. The counts 0 and 8 lie outside the allowed range at
    // either end.
    EXPECT_DEATH(TestForm(journal, "F", 0), "nDrawLayerCount >= 1 && nDrawLayerCount <= MAX_LAYERS");
    EXPECT_DEATH(TestForm(journal, "F", 8), "nDrawLayerCount >= 1 && nDrawLayerCount <= MAX_LAYERS");
    // The object belongs to "other", so the search in this form's own list gives -1. Each
    // statement runs in a child process, and the abort does not end the test program.
    EXPECT_DEATH(
        {
            TestForm form(journal, "F", 2);
            TestForm other(journal, "G", 2);
            auto* pObject = new TestObject(&other, journal, "o");
            form.addToDrawLayer(pObject, 0, false);
        },
        "m_Objects.find\\(pObject\\) != -1");
    // Two layers are numbered 0 and 1, which makes 2 the first index that is refused.
    EXPECT_DEATH(
        {
            TestForm form(journal, "F", 2);
            auto* pObject = new TestObject(&form, journal, "o");
            pObject->addToDrawLayer(2, false);
        },
        "idx < m_nDrawLayerCount");
}

} // namespace

namespace {

// A button whose press clears the whole form and builds a new interface, as screens do on a click.
class RebuildingObject : public TestObject {
public:
    RebuildingObject(BXForm* pForm, Journal& journal) : TestObject(pForm, journal, "rebuild"), m_journal3(journal) {}
    int onMouseDown(int x, int y, bool bFlag) override
    {
        TestObject::onMouseDown(x, y, bFlag);
        // Nothing of this object may be touched once removeAll has deleted it.
        BXForm* pForm = getOwner();
        Journal& journal = m_journal3;
        pForm->removeAll();
        // Fills the list again before control returns to the dispatch, which therefore cannot rely
        // on finding it empty.
        new TestObject(pForm, journal, "new1");
        new TestObject(pForm, journal, "new2");
        return -1; // lets the dispatch go on, though nothing old is left
    }
    Journal& m_journal3;
};

TEST(BXFormWalkTest, ClearingTheFormDuringATouchStopsTheDispatch)
{
    Journal journal;
    TestForm form(journal, "F");
    new TestObject(&form, journal, "old1");
    // Made last and so touched first; old1 is still waiting for its turn when it is deleted.
    new RebuildingObject(&form, journal);
    journal.clear();
    form.onMouseDown(1, 1);
    // Neither old1 nor the new objects get a "down" line. The list held two objects before the
    // touch and holds two after it, so its size alone does not reveal that the old ones are gone.
    EXPECT_EQ(journal.m_Lines, (std::vector<std::string>{"F down", "rebuild down 1,1", "rebuild deleted", "old1 deleted"}));
    EXPECT_EQ(form.getObjects().size(), 2);
}

} // namespace
