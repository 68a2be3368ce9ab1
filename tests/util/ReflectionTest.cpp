/*
 * Checks reflection by name on a few small classes: finding a class, finding its live objects, and
 * reading, writing and calling members. RegisterForTests describes the classes to the registry,
 * FindClass turns a short name into a ReflectedType, and the typed accessors look a member up
 * there and convert its value. The registry and Gadget's static members outlast a single test, so
 * registration happens once and a test that changes a static puts it back.
 */
#include "util/Reflection.h"

#include <optional>
#include <string>

#include "platform/engine/GameObject.h"
#include "support/EngineTest.h"

namespace {

// Two classes with one short name, and a derived component, registered for these tests.
namespace first {
struct Widget {
    static int Count() { return 1; }
};
}  // namespace first
namespace second {
struct Widget {};
}  // namespace second

class Gadget : public Copyable<Gadget> {
public:
    int power = 3;
    std::optional<std::string> nickname;
    Gadget* partner = nullptr;
    static inline std::string label = "plain";
    static inline int made = 0;

    int Doubled() const { return power * 2; }
    // Integer division drops the odd unit: setting 7 stores a power of 3, and Doubled then reads
    // 6.
    void SetDoubled(int value) { power = value / 2; }
    static int Made() { return made; }
    static void SetMade(int value) { made = value; }
    static void Reset() { made = 0; }

private:
    static int Secret() { return 42; }
    // Lets the registration take the address of the private Secret.
    friend void RegisterForTests();
};

// Adds one field of its own, so the tests can tell inherited members from those declared here.
class SuperGadget : public Copyable<SuperGadget, Gadget> {
public:
    float boost = 1.5f;
};

void RegisterForTests() {
    // The fixture calls this for each test while the registry lives on, so without the flag the
    // classes would be registered again every time.
    static bool done = false;
    if (done) return;
    done = true;
    // Order matters: both Widgets share a short name, and the lookup test expects the one
    // registered first.
    ReflectionRegistry::Register<first::Widget>("First.Widget").StaticMethod("Count", &first::Widget::Count);
    ReflectionRegistry::Register<second::Widget>("Second.Widget");
    // The final false on Secret marks it as not public, which the static method test reads back
    // through isPublic.
    ReflectionRegistry::Register<Gadget>("Tests.Gadget")
        .Field("power", &Gadget::power)
        .Field("nickname", &Gadget::nickname)
        .Field("partner", &Gadget::partner)
        .Property("Doubled", &Gadget::Doubled, &Gadget::SetDoubled)
        .StaticField("label", &Gadget::label)
        .StaticProperty("Made", &Gadget::Made, &Gadget::SetMade)
        .StaticMethod("Reset", &Gadget::Reset)
        .StaticMethod("Secret", &Gadget::Secret, false);
    // Naming Gadget as the base is what lets lookups on SuperGadget reach the inherited members.
    ReflectionRegistry::Register<SuperGadget, Gadget>("Tests.SuperGadget")
        .Field("boost", &SuperGadget::boost);
}

class ReflectionTest : public EngineTest {
protected:
    ReflectionTest() { RegisterForTests(); }
};

using Ext = ReflectionHelperExtension;

TEST_F(ReflectionTest, ClassesAreFoundByExactShortNameInRegistrationOrder) {
    struct Case {
        const char* name;
        const char* found;  // full name, or null for absent
    };
    // The absent cases show that case counts, that a full name is not accepted as a short one, and
    // that an empty name finds nothing.
    const Case cases[] = {
        {"Widget", "First.Widget"}, {"Gadget", "Tests.Gadget"}, {"SuperGadget", "Tests.SuperGadget"},
        {"gadget", nullptr},        {"Tests.Gadget", nullptr},  {"", nullptr},
    };
    for (const Case& c : cases) {
        const ReflectedType* type = ReflectionHelper::FindClass(c.name);
        if (c.found == nullptr) {
            EXPECT_EQ(type, nullptr) << c.name;
        } else {
            // Stops the test on null, since the next line dereferences the pointer.
            ASSERT_NE(type, nullptr) << c.name;
            EXPECT_EQ(type->FullName(), c.found);
        }
    }
}

TEST_F(ReflectionTest, ObjectsOfAClassAreTheActiveOnes) {
    Gadget* a = GameObject::Create("a")->AddComponent<Gadget>();
    GameObject::Create("b")->AddComponent<SuperGadget>();
    GameObject* off = GameObject::Create("off");
    off->AddComponent<Gadget>();
    // Leaves two active objects that count as Gadgets, the plain one and the SuperGadget, out of
    // three created.
    off->SetActive(false);
    EXPECT_EQ(ReflectionHelper::FindClassObject("Gadget"), a);
    EXPECT_EQ(ReflectionHelper::FindClassObjects("Gadget")->size(), 2u) << "the derived one counts";
    EXPECT_EQ(ReflectionHelper::FindClassObjects("SuperGadget")->size(), 1u);
    EXPECT_TRUE(ReflectionHelper::FindClassObjects("Widget")->empty()) << "not a component";
    // An unknown class gives no list at all, while a known class without objects gives an empty
    // one.
    EXPECT_FALSE(ReflectionHelper::FindClassObjects("Nothing"));
    EXPECT_EQ(ReflectionHelper::FindClassObject("Nothing"), nullptr);
}

TEST_F(ReflectionTest, InstanceMembersAreReadAndWrittenOnTheRunTimeClass) {
    SuperGadget* super = GameObject::Create("s")->AddComponent<SuperGadget>();
    // The static type is now only Component, so the members can be found only through the object's
    // run-time class.
    Component& asComponent = *super;
    EXPECT_EQ(Ext::GetFieldValue<int>(asComponent, "power"), 3) << "inherited";
    EXPECT_FLOAT_EQ(Ext::GetFieldValue<float>(asComponent, "boost"), 1.5f);
    EXPECT_EQ(Ext::GetPropertyValue<int>(asComponent, "Doubled"), 6);
    Ext::SetFieldValue(asComponent, "power", 10);
    // The setter halves its value, so power goes from 10 to 4.
    Ext::SetPropertyValue(asComponent, "Doubled", 8);
    EXPECT_EQ(super->power, 4);
    EXPECT_EQ(Ext::GetFieldValue<std::optional<std::string>>(*super, "nickname"), std::nullopt)
        << "a field holding no value reads as absent";
    EXPECT_EQ(Ext::GetFieldValue<Gadget*>(*super, "partner"), nullptr);
    Ext::SetFieldValue(*super, "nickname", std::string("Zed"));
    // Once the optional holds a value, it can be read as the plain string type too.
    EXPECT_EQ(Ext::GetFieldValue<std::string>(*super, "nickname"), "Zed");

    // An unknown name, or one of another kind of member, is a missing member. A known name with an
    // unsuitable type is a conversion error.
    EXPECT_THROW(Ext::GetFieldValue<int>(*super, "missing"), MissingMemberError);
    EXPECT_THROW(Ext::GetPropertyValue<int>(*super, "power"), MissingMemberError) << "a field is no property";
    EXPECT_THROW(Ext::SetFieldValue(*super, "missing", 1), MissingMemberError);
    EXPECT_THROW(Ext::GetFieldValue<std::string>(*super, "power"), TypeConversionError);
    EXPECT_THROW(Ext::SetFieldValue(*super, "power", std::string("x")), TypeConversionError);
    EXPECT_EQ(super->power, 4) << "a failed write changes nothing";
}

TEST_F(ReflectionTest, StaticMembersAndMethods) {
    Gadget* gadget = GameObject::Create("g")->AddComponent<Gadget>();
    const ReflectedType& type = *ReflectionHelper::FindClass("Gadget");
    EXPECT_EQ(ReflectionHelper::GetStaticFieldValue<std::string>(type, "label"), "plain");
    EXPECT_THROW(ReflectionHelper::GetStaticFieldValue<int>(type, "label"), TypeConversionError);
    EXPECT_THROW(ReflectionHelper::GetStaticPropValue<int>(type, "label"), MissingMemberError);

    Ext::SetStaticPropertyValue(*gadget, "Made", 5);
    EXPECT_EQ(Ext::GetStaticPropertyValue<int>(*gadget, "Made"), 5);
    Ext::SetStaticFieldValue(*gadget, "label", std::string("fancy"));
    EXPECT_EQ(Gadget::label, "fancy");
    // Static writes to a name that is no static member are ignored, where the instance writes
    // throw. Here power exists, but only as an instance field.
    Ext::SetStaticPropertyValue(*gadget, "Nothing", 1);
    Ext::SetStaticFieldValue(*gadget, "power", 99);
    EXPECT_EQ(gadget->power, 3) << "the static writes leave everything else alone";

    const auto* reset = Ext::GetStaticMethod(type, "Reset");
    ASSERT_NE(reset, nullptr);
    reset->As<void()>()();
    EXPECT_EQ(Gadget::made, 0);
    // The lookup starts at the derived class and has to climb to Gadget to find the method.
    const auto* secret = Ext::GetStaticMethod(*ReflectionHelper::FindClass("SuperGadget"), "Secret");
    ASSERT_NE(secret, nullptr) << "inherited and not public";
    EXPECT_FALSE(secret->isPublic);
    EXPECT_EQ(secret->As<int()>()(), 42);
    // As gives a callable only for the registered signature and null otherwise, so callers must
    // check it before the call.
    EXPECT_EQ(secret->As<void()>(), nullptr) << "another signature";
    // Count is registered on First.Widget, so Gadget does not have it.
    EXPECT_EQ(Ext::GetStaticMethod(type, "Count"), nullptr);
    // The label is shared by the whole program, and this test itself expects "plain" at its start
    // when it is repeated.
    Gadget::label = "plain";
}

}  // namespace
