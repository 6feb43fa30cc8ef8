// The component registry: classes registered under their own names, and a
// base registered after a class derived from it caught at start.
#include <gtest/gtest.h>

#include "platform/object.h"
#include "platform/reflection.h"

namespace cp {
namespace {

class Shape : public Component {
 public:
  int sides = 0;
  static void Describe(TypeBuilder& t) { t.Field("sides", &Shape::sides); }
};
class Square : public Shape {
 public:
  static void Describe(TypeBuilder& t) { t.Base<Shape>(); }
};
// Shares nothing with Shape; its base is never registered.
class Unregistered : public Component {
 public:
  int n = 0;
  static void Describe(TypeBuilder& t) { t.Field("n", &Unregistered::n); }
};
class FromUnregistered : public Unregistered {
 public:
  static void Describe(TypeBuilder& t) { t.Base<Unregistered>(); }
};

template <class T>
struct Wrapper {};

TEST(ComponentRegistry, AClassIsRegisteredUnderItsOwnName) {
  EXPECT_EQ(detail::ClassName<Square>(), "Square");
  EXPECT_EQ(detail::ClassName<Vec2>(), "Vec2");
  EXPECT_EQ(detail::ClassName<Wrapper<Square>>().substr(0, 8), "Wrapper<");
  Registry().Add<Shape>();
  Registry().Add<Square>();
  const TypeInfo* square = Registry().Find("Square");
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square, Registry().Find(typeid(Square)));
  // After its base, the class counts as one and reaches its fields.
  ASSERT_NE(Registry().Find("Shape"), nullptr);
  EXPECT_TRUE(square->IsA(*Registry().Find("Shape")));
  EXPECT_NE(square->FindField("sides"), nullptr);
  Square s;
  EXPECT_EQ(s.TypeName(), "Square");
}

TEST(ComponentRegistry, ABaseThatIsNeverRegisteredIsDescribedInline) {
  Registry().Add<FromUnregistered>();
  const TypeInfo* t = Registry().Find("FromUnregistered");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->base, nullptr);
  EXPECT_NE(t->FindField("n"), nullptr);
}

TEST(ComponentRegistryDeathTest, RegisteringABaseAfterItsDerivedClassStops) {
  EXPECT_DEATH(
      {
        Registry().Add<Square>();
        Registry().Add<Shape>();
      },
      "component registry: Shape is registered after Square, which derives from it; "
      "register Shape first");
}

}  // namespace
}  // namespace cp
