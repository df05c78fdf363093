// Objects by name: counting across threads, selectors, class records, actions and boxed values.
#include "objects/ClassRegistry.h"
#include "objects/ClassDefinition.h"
#include "objects/Values.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Atomic because the last reference may be dropped on any thread. Each counting test sets it back
// to zero first, since the other tests destroy animals as well.
std::atomic<int> g_nDestroyed{0};

// A small hierarchy with instance and class actions, as the client's classes declare them.
class TestAnimal : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    ~TestAnimal() override { ++g_nDestroyed; }
    // A null name is stored as "?", which keeps it apart from the initial "unnamed".
    void setName(String* name) { m_sName = name != nullptr ? name->value() : "?"; }
    Ref<String> name() { return String::make(m_sName); }
    Ref<String> speak() { return String::make("..."); }
    // Both arguments may be null: without a count there is one greeting, and without a name it
    // goes to "nobody". With "Rex" and 2 the result is "hello Rex;hello Rex;".
    Ref<String> greet(String* who, Number* times)
    {
        std::string text;
        for (int64_t i = 0; i < (times != nullptr ? times->integerValue() : 1); ++i)
            text += "hello " + (who != nullptr ? who->value() : std::string("nobody")) + ";";
        return String::make(text);
    }

protected:
    std::string m_sName = "unnamed";
};

// speak is not virtual, so this one merely hides the base's in C++. What makes it an override for
// callers by name is the entry in this class's own record.
class TestDog final : public TestAnimal {
    PLATFORM_OBJECT_CLASS()
public:
    Ref<String> speak() { return String::make("woof " + m_sName); }
};

// Made only through its own constructor, never by name.
class TestNoFactory final : public Object {
    PLATFORM_OBJECT_CLASS()
public:
    explicit TestNoFactory(int) {}
};

} // namespace

// Builds the record through which the class is found and called by name; the second template
// argument gives the parent that inheritance follows.
const ClassInfo& TestAnimal::staticClass()
{
    return defineClassOnce<TestAnimal, Object>("TestAnimal", [](ClassInfo& cls) {
        // Each colon in a name stands for one argument, so "greet:times:" takes two and "speak"
        // none. The class action at the end receives the class it was sent to and not the one that
        // declares it, which lets a subclass answer with its own name.
        cls.action<&TestAnimal::setName>("setName:")
            .action<&TestAnimal::name>("name")
            .action<&TestAnimal::speak>("speak")
            .action<&TestAnimal::greet>("greet:times:")
            .addClassAction(Selector::named("kind"),
                [](const ClassInfo& self, Object*, Object*) { return Ref<Object>(String::make("kind of " + self.name())); });
    });
}

const ClassInfo& TestDog::staticClass()
{
    // Only the changed action is listed. "name", "setName:" and the rest are found through the
    // TestAnimal parent.
    return defineClassOnce<TestDog, TestAnimal>("TestDog", [](ClassInfo& cls) {
        cls.action<&TestDog::speak>("speak");
    });
}

const ClassInfo& TestNoFactory::staticClass()
{
    // With neither actions nor a default constructor, the record can be found by name but can't
    // make an object.
    return defineClassOnce<TestNoFactory, Object>("TestNoFactory");
}

namespace {

// dynamic_cast gives null both for a null reference and for an object of another class, so a
// failed action shows up as "<not a string>" in a comparison instead of crashing.
std::string text(const Ref<Object>& object)
{
    auto* value = dynamic_cast<String*>(object.get());
    return value != nullptr ? value->value() : "<not a string>";
}

// A class is recorded at the first call of its staticClass, so a lookup by name would otherwise
// depend on which tests ran before. Repeated calls are harmless because each record is defined
// once.
void registerTestClasses()
{
    TestAnimal::staticClass();
    TestDog::staticClass();
    TestNoFactory::staticClass();
}

} // namespace

TEST(ObjectCounting, CopiesCountAndTheLastReleaseDeletesOnce)
{
    g_nDestroyed = 0;
    {
        Ref<TestAnimal> first = makeRef<TestAnimal>();
        EXPECT_EQ(first->retainCount(), 1);
        Ref<TestAnimal> second = first;
        EXPECT_EQ(first->retainCount(), 2);
        second = first;  // the object already held: nothing changes
        // Resetting to the pointer already held takes one reference and gives one back, so the
        // count stays at 2.
        second.reset(first.get());
        EXPECT_EQ(first->retainCount(), 2);
        // A reference to the base type shares the same count, because the count belongs to the
        // object and not to the reference.
        Ref<Object> base = second;
        EXPECT_EQ(first->retainCount(), 3);
        base = nullptr;
        second = nullptr;
        EXPECT_EQ(first->retainCount(), 1);
        EXPECT_EQ(g_nDestroyed.load(), 0);
    }
    // The end of the block drops the last reference. One destruction is expected here, after none
    // at the check just above.
    EXPECT_EQ(g_nDestroyed.load(), 1);
}

TEST(ObjectCounting, ReferencesCopiedAndDroppedOnManyThreadsDeleteExactlyOnce)
{
    g_nDestroyed = 0;
    {
        Ref<TestAnimal> shared = makeRef<TestAnimal>();
        std::vector<std::thread> threads;
        for (int t = 0; t < 8; ++t) {
            // The closure holds its own reference, so each thread works from a separate copy and
            // never touches "shared" itself.
            threads.emplace_back([copy = shared]() mutable {
                for (int i = 0; i < 2000; ++i) {
                    Ref<TestAnimal> local = copy;
                    // A second reference is built from the raw pointer, which works only because
                    // the object carries its own count. With two references a round, 8 threads of
                    // 2000 rounds take and drop 32,000.
                    Ref<Object> other(local.get());
                    local = nullptr;
                }
            });
        }
        for (auto& thread : threads)
            thread.join();
        // The threads' own copies are gone after the joins. A lost increment or decrement would
        // leave a number other than 1, or would have deleted the object early.
        EXPECT_EQ(shared->retainCount(), 1);
    }
    EXPECT_EQ(g_nDestroyed.load(), 1);
}

TEST(Selectors, SameNameIsTheSameSelectorFromAnyThread)
{
    const Selector here = Selector::named("onFinished:withData:");
    Selector there;
    // The name is put together at run time, so its characters lie at another address than the
    // literal's. Equality must therefore come from the text.
    std::thread([&] { there = Selector::named(std::string("onFinished:") + "withData:"); }).join();
    EXPECT_EQ(here, there);
    EXPECT_STREQ(here.name(), "onFinished:withData:");
    EXPECT_EQ(here.argumentCount(), 2);
    // An empty name gives a selector that tests as false, like a default one.
    EXPECT_FALSE(Selector::named(""));
    EXPECT_FALSE(Selector::named("a") == Selector::named("b"));
}

TEST(ClassesByName, RegistryMakesObjectsByNameAndKnowsTheirLineage)
{
    registerTestClasses();
    const ClassInfo* dogClass = ClassRegistry::instance().find("TestDog");
    ASSERT_NE(dogClass, nullptr);
    // The addresses are compared: the registry must hand out the class's one record, not an equal
    // copy.
    EXPECT_EQ(dogClass, &TestDog::staticClass());
    Ref<Object> dog = ClassRegistry::instance().create("TestDog");
    ASSERT_TRUE(dog);
    EXPECT_TRUE(dog->isKindOf(TestAnimal::staticClass()));
    EXPECT_TRUE(dog->isKindOf(Object::staticClass()));
    // Kinship follows the parent chain upwards only: a dog is an animal and an object, but neither
    // a string nor the parent of an animal.
    EXPECT_FALSE(dog->isKindOf(String::staticClass()));
    EXPECT_FALSE(TestAnimal::staticClass().isSubclassOf(TestDog::staticClass()));

    EXPECT_EQ(ClassRegistry::instance().find("NoSuchClass"), nullptr);
    EXPECT_FALSE(ClassRegistry::instance().create("NoSuchClass"));
    // Finding and creating are separate questions: this class is known to the registry, yet create
    // gives null for it just as it does for an unknown name.
    EXPECT_NE(ClassRegistry::instance().find("TestNoFactory"), nullptr);
    EXPECT_FALSE(ClassRegistry::instance().create("TestNoFactory")) << "no default constructor, no factory";
    EXPECT_NE(ClassRegistry::instance().find("Dictionary"), nullptr);
}

TEST(ClassesByName, SecondRecordOfTheSameNameIsRefusedAndTheFirstStays)
{
    registerTestClasses();
    // Static, so that repeating the test in one process doesn't define another record. define
    // still returns a record when the name is taken; it just isn't the one the registry finds.
    static const ClassInfo* s_pImpostor = ClassInfo::define<TestAnimal>("TestDog", Object::staticClass());
    EXPECT_EQ(ClassRegistry::instance().find("TestDog"), &TestDog::staticClass());
    EXPECT_NE(s_pImpostor, &TestDog::staticClass());
    // The refusal is kept for the test programs' check, which this test answers itself.
    static std::vector<std::string> s_refused = ClassRegistry::instance().takeRefusedNames();
    // Taking the names also empties the registry's list, so the static above keeps the first
    // answer for a repeated run.
    EXPECT_EQ(s_refused, std::vector<std::string>{"TestDog"});
}

TEST(ClassesByName, ASubstitutionStandsInUntilItGoesThenTheEarlierRecordIsBack)
{
    registerTestClasses();
    // The record is defined for TestAnimal, so objects made through it are animals although it
    // bears the dog's name.
    static const ClassInfo* s_pStandIn = ClassInfo::define<TestAnimal>("TestDog", Object::staticClass());
    // Made under the real name, the stand-in's record is refused (and the refusal taken here).
    static std::vector<std::string> s_refused = ClassRegistry::instance().takeRefusedNames();
    EXPECT_EQ(s_refused, std::vector<std::string>{"TestDog"});
    {
        // The substitution lasts exactly as long as this object, so the block bounds it even when
        // a check fails.
        ClassRegistry::Substitution dog(*s_pStandIn);
        EXPECT_EQ(ClassRegistry::instance().find("TestDog"), s_pStandIn);
        EXPECT_EQ(ClassRegistry::instance().create("TestDog")->classInfo().name(), "TestAnimal");
    }
    EXPECT_EQ(ClassRegistry::instance().find("TestDog"), &TestDog::staticClass());
}

TEST(ClassesByName, ASubstitutionUnderAnotherNameKeepsTheStandInsOwnName)
{
    registerTestClasses();
    // This name is free, so the record is accepted as an ordinary one and stays findable under it
    // during and after the substitution.
    static const ClassInfo* s_pStandIn = ClassInfo::define<TestAnimal>("TestStandInDog", Object::staticClass());
    {
        ClassRegistry::Substitution dog(*s_pStandIn, "TestDog");
        EXPECT_EQ(ClassRegistry::instance().find("TestDog"), s_pStandIn);
        EXPECT_EQ(ClassRegistry::instance().find("TestStandInDog"), s_pStandIn);
        EXPECT_EQ(ClassRegistry::instance().create("TestDog")->classInfo().name(), "TestAnimal");
    }
    EXPECT_EQ(ClassRegistry::instance().find("TestDog"), &TestDog::staticClass());
    EXPECT_EQ(ClassRegistry::instance().find("TestStandInDog"), s_pStandIn);
}

TEST(ClassesByName, ARealClassRegisteringWhileStoodInForIsFoundOnceTheStandInGoes)
{
    // A real class registers at its first use, which may fall inside a test's substitution.
    static const ClassInfo* s_pStandIn = ClassInfo::define<TestAnimal>("TestStandInCat", Object::staticClass());
    // Starts as null and is filled inside the substitution below. In a repeated run the class is
    // already registered, and the check for null keeps it from registering twice.
    static const ClassInfo* s_pCat = nullptr;
    {
        ClassRegistry::Substitution cat(*s_pStandIn, "TestLateCat");
        if (s_pCat == nullptr)
            s_pCat = ClassInfo::define<TestAnimal>("TestLateCat", Object::staticClass());
        EXPECT_EQ(ClassRegistry::instance().find("TestLateCat"), s_pStandIn);
        {
            ClassRegistry::Substitution again(*s_pStandIn, "TestLateCat");
            EXPECT_EQ(ClassRegistry::instance().find("TestLateCat"), s_pStandIn);
        }
        EXPECT_EQ(ClassRegistry::instance().find("TestLateCat"), s_pStandIn);
    }
    EXPECT_EQ(ClassRegistry::instance().find("TestLateCat"), s_pCat);
    // Registering a name that is only stood in for is no clash, so nothing may be on the list of
    // refusals.
    EXPECT_TRUE(ClassRegistry::instance().takeRefusedNames().empty()) << "nobody registered twice";
}

TEST(ClassesByName, ActionsFoundByNameWithOverridesInheritanceAndArguments)
{
    registerTestClasses();
    Ref<Object> dog = ClassRegistry::instance().create("TestDog");
    Ref<Object> animal = ClassRegistry::instance().create("TestAnimal");
    auto rex = String::make("Rex");
    auto twice = Number::fromInteger(2);

    // The dog's own record has no setter; the action is found in the parent's record and acts on
    // the dog, whose name the rows below read back.
    dog->perform("setName:", rex.get());  // inherited setter
    struct Case {
        // The table borrows plain pointers, which stay valid because the references above live to
        // the end of the test.
        Object* target;
        const char* selector;
        Object* first;
        Object* second;
        const char* expected;
    };
    // In the last row a Number arrives where a String is wanted. The method then gets null and
    // greets "nobody", and the missing count gives a single greeting.
    const Case cases[] = {
        {dog.get(), "speak", nullptr, nullptr, "woof Rex"},             // overridden
        {animal.get(), "speak", nullptr, nullptr, "..."},               // the base's own
        {dog.get(), "name", nullptr, nullptr, "Rex"},
        {animal.get(), "greet:times:", rex.get(), twice.get(), "hello Rex;hello Rex;"},
        {animal.get(), "greet:times:", twice.get(), nullptr, "hello nobody;"},  // wrong class -> null
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(c.target->perform(c.selector, c.first, c.second)), c.expected) << c.selector;

    EXPECT_TRUE(dog->respondsTo(Selector::named("setName:")));
    EXPECT_FALSE(dog->respondsTo(Selector::named("fly")));
    EXPECT_FALSE(dog->perform("fly")) << "an unknown action is logged and gives null";
}

TEST(ClassesByName, ClassActionsAreInheritedAndSeeTheClassTheyWereSentTo)
{
    registerTestClasses();
    const ClassInfo* dogClass = ClassRegistry::instance().find("TestDog");
    ASSERT_NE(dogClass, nullptr);
    // "kind" is declared in the animal's record. The answer names the dog because the action is
    // given the class that was asked.
    EXPECT_EQ(text(dogClass->performClassAction(Selector::named("kind"))), "kind of TestDog");
    EXPECT_FALSE(dogClass->performClassAction(Selector::named("missing")));
}

TEST(BoxedValues, NumbersCompareByValueAcrossKinds)
{
    struct Case {
        Ref<Number> a, b;
        bool equal;
    };
    // INT64_MAX and INT64_MAX - 1 both round to 2^63 as doubles, so comparing integers by way of
    // double would call them equal. Likewise, cutting 0.5 down to an integer would make it equal
    // to 0.
    const Case cases[] = {
        {Number::fromInteger(1), Number::fromDouble(1.0), true},
        {Number::fromInteger(1), Number::fromBool(true), true},
        {Number::fromInteger(0), Number::fromBool(false), true},
        {Number::fromInteger(INT64_MAX), Number::fromInteger(INT64_MAX - 1), false},
        {Number::fromDouble(0.5), Number::fromInteger(0), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a->isEqual(*c.b), c.equal) << c.a->description() << " vs " << c.b->description();
    // The same digits in a String are not an equal value: the kind of object counts, though the
    // kind of number doesn't.
    EXPECT_FALSE(Number::fromInteger(1)->isEqual(*String::make("1")));
}

TEST(BoxedValues, DoublesOutOfIntegerRangeSaturate)
{
    // C++ leaves the conversion of a double outside the target's range undefined, so the limits
    // must be applied before it. NaN gives 0, and fractions are cut towards zero: -2.75 becomes -2
    // and not -3.
    EXPECT_EQ(Number::fromDouble(1e300)->integerValue(), INT64_MAX);
    EXPECT_EQ(Number::fromDouble(-1e300)->integerValue(), INT64_MIN);
    EXPECT_EQ(Number::fromDouble(std::numeric_limits<double>::quiet_NaN())->integerValue(), 0);
    EXPECT_EQ(Number::fromDouble(-2.75)->integerValue(), -2);
}

TEST(BoxedValues, DictionaryStoresReplacesAndRemovesWithNull)
{
    auto info = Dictionary::make();
    info->setString("oauth_token", "abc");
    info->set("count", Number::fromInteger(3));
    // The same key again replaces the value, so after "count" is removed the size is 1.
    info->setString("oauth_token", "def");
    ASSERT_NE(info->string("oauth_token"), nullptr);
    EXPECT_EQ(*info->string("oauth_token"), "def");
    // The number is still stored here; string gives null because the value has another class.
    EXPECT_EQ(info->string("count"), nullptr) << "not a string";
    info->set("count", nullptr);
    EXPECT_EQ(info->get("count"), nullptr);
    EXPECT_EQ(info->size(), 1u);
    // The length 3 is given explicitly because a std::string made from the bare literal would end
    // at the zero byte, after "a".
    EXPECT_TRUE(Data::make(std::string("a\0b", 3))->isEqual(*Data::make(std::string("a\0b", 3))));
}
