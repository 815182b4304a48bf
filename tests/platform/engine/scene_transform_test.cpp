// The kept world poses and the hierarchy version: whatever changes a pose or a hierarchy, by accessor
// or by writing the local fields directly, what is read afterwards is what working it out afresh gives.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

using namespace zv;

namespace {

// The world pose worked out from scratch, up the whole chain, as the transform is defined.
Quat FreshRotation(const SceneObject& o) {
  // The parent's rotation stands on the left, so the local one applies first. The comparison is
  // bit for bit, so the order of the operations matters as well as the result.
  return o.parent() ? FreshRotation(*o.parent()) * o.localRotation : o.localRotation;
}
// The direct parent's scale stretches the child's offset, component by component; scales further
// up are not multiplied in. With Mid scaled by 2, Leaf at (1, 0, 1) lies (2, 0, 2) from it before
// rotation. An object's own scale does not move it.
Vec3 FreshPosition(const SceneObject& o) {
  if (!o.parent()) return o.localPosition;
  const SceneObject& p = *o.parent();
  return FreshPosition(p) + FreshRotation(p) * (p.localScale * o.localPosition);
}

// Compares bytes instead of using ==, so a difference in the last bit counts, and so does 0
// against -0, which == would call equal.
template <class T>
bool SameBits(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A chain of three plus an unrelated root, with rotations at several levels and a scale in the
// middle, so a stale pose at one level shows up in those below it.
struct TransformTest : ::testing::Test {
  Engine engine;
  SceneObject* root = nullptr;
  SceneObject* mid = nullptr;
  SceneObject* leaf = nullptr;
  SceneObject* other = nullptr;

  void SetUp() override {
    const int idx = engine.RegisterScene("S", [this](Scene& s) {
      root = s.CreateObject("Root");
      root->localPosition = {10, 0, 0};
      root->localRotation = EulerDeg(0, 30);
      mid = root->CreateChild("Mid");
      mid->localPosition = {0, 2, 5};
      mid->localScale = {2, 2, 2};
      mid->localRotation = EulerDeg(10, -45);
      leaf = mid->CreateChild("Leaf");
      leaf->localPosition = {1, 0, 1};
      other = s.CreateObject("Other");
      other->localPosition = {-4, 1, 3};
      other->localRotation = EulerDeg(0, 90);
    });
    engine.LoadSceneNow(idx);
  }

  // Every object read, the deepest first or the root first, against the pose worked out afresh.
  void ExpectFresh(bool deepestFirst) {
    std::vector<SceneObject*> all = {root, mid, leaf, other};
    // The order decides what has been read already. Leaf first means its pose must be found while
    // its ancestors may still be out of date; root first means the ancestors have just been read.
    if (deepestFirst) all = {leaf, mid, root, other};
    for (SceneObject* o : all) {
      if (!o) continue;
      EXPECT_TRUE(SameBits(o->position(), FreshPosition(*o))) << o->name << " position";
      EXPECT_TRUE(SameBits(o->rotation(), FreshRotation(*o))) << o->name << " rotation";
      const Vec3 local(0.5f, -1, 2);
      // Here the object's own scale does apply, unlike in its position.
      const Vec3 fresh = FreshPosition(*o) + FreshRotation(*o) * (o->localScale * local);
      EXPECT_TRUE(SameBits(o->TransformPoint(local), fresh)) << o->name << " TransformPoint";
    }
  }
};

TEST_F(TransformTest, ReadsMatchAFreshWorkingOutAfterEveryKindOfChange) {
  struct Step {
    const char* what;
    std::function<void(TransformTest&)> change;
  };
  // The steps build on one another in a single scene, so their order matters: the leaf has to be
  // under Other before turning Other can affect it.
  const Step steps[] = {
      {"nothing changed", [](TransformTest&) {}},
      {"root's local position written directly", [](TransformTest& t) { t.root->localPosition.x += 3.0f; }},
      {"root's local rotation written directly", [](TransformTest& t) { t.root->localRotation = EulerDeg(5, 60); }},
      {"middle scale written directly (moves the leaf only)", [](TransformTest& t) { t.mid->localScale.y = 0.5f; }},
      {"middle position by one component", [](TransformTest& t) { t.mid->localPosition.z -= 1.25f; }},
      {"leaf set in world space", [](TransformTest& t) { t.leaf->SetPosition({3, 4, 5}); }},
      {"leaf rotated in world space", [](TransformTest& t) { t.leaf->SetRotation(EulerDeg(0, 180)); }},
      {"middle looks at a point", [](TransformTest& t) { t.mid->LookAt({0, 0, 40}); }},
      {"sign of a zero flipped", [](TransformTest& t) { t.root->localPosition.y = -0.0f; }},
      {"leaf moved under another parent, keeping its world pose",
       [](TransformTest& t) { t.leaf->SetParent(t.other, true); }},
      {"... and that parent turned", [](TransformTest& t) { t.other->localRotation = EulerDeg(0, -30); }},
      {"leaf moved back, keeping its local pose", [](TransformTest& t) { t.leaf->SetParent(t.mid, false); }},
      {"middle made a root", [](TransformTest& t) { t.mid->SetParent(nullptr, true); }},
      {"middle under the root again", [](TransformTest& t) { t.mid->SetParent(t.root, false); }},
  };
  ExpectFresh(true);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change(*this);
    ExpectFresh(true);
    // Relative changes move things again, taking the root's x from 10 to 13 and then to 16.
    // Absolute ones write the value already there, and the poses must still be right.
    s.change(*this);  // the same change again, with every pose read just before
    ExpectFresh(false);
  }
}

TEST_F(TransformTest, AChildOfADestroyedParentReadsItsNewParentsPose) {
  ExpectFresh(true);
  // The leaf's pose is read under this parent first, so that there is a kept pose which could
  // wrongly outlive the pair.
  SceneObject* stand = engine.activeScene()->CreateObject("Stand");
  stand->localPosition = {100, 0, 0};
  leaf->SetParent(stand, false);
  (void)leaf->position();
  engine.Destroy(stand);
  leaf = nullptr;
  engine.Frame(1.0f / 60);  // the stand and the leaf are gone
  // The pool may hand out the memory of a destroyed object again, so a new child must not inherit
  // a pose kept for the earlier one.
  SceneObject* fresh = mid->CreateChild("Leaf 2");
  fresh->localPosition = {1, 0, 1};
  leaf = fresh;
  ExpectFresh(true);
}

// The version is asked of the class, not of a scene, and is compared for being different, not for
// how far it moved.
TEST(HierarchyVersion, ChangesWithEveryChangeOfShapeAndNotWithMoves) {
  Engine engine;
  SceneObject* a = nullptr;
  SceneObject* b = nullptr;
  SceneObject* tmpl = nullptr;
  const int idx = engine.RegisterScene("S", [&](Scene& s) {
    a = s.CreateObject("A");
    b = a->CreateChild("B");
    tmpl = s.CreateTemplate("T");
    tmpl->CreateChild("T child");
  });
  engine.LoadSceneNow(idx);
  struct Step {
    const char* what;
    std::function<void()> change;
    bool changesShape;
  };
  // Each step relies on those before it. B is switched off before it is switched on, and the frame
  // changes the shape only because B has just been marked for destruction. B is not used after
  // that frame, as it no longer exists.
  const Step steps[] = {
      {"a child created", [&] { a->CreateChild("C"); }, true},
      {"a root created", [&] { engine.activeScene()->CreateObject("R"); }, true},
      {"deactivated", [&] { b->SetActive(false); }, true},
      {"activated", [&] { b->SetActive(true); }, true},
      {"re-parented", [&] { b->SetParent(nullptr); }, true},
      {"copied from a template under a parent", [&] { engine.Instantiate(*tmpl, a); }, true},
      {"copied from a template as a root", [&] { engine.Instantiate(*tmpl); }, true},
      {"marked for destruction", [&] { engine.Destroy(b); }, true},
      {"destroyed at the end of the frame", [&] { engine.Frame(1.0f / 60); }, true},
      {"moved and read", [&] { a->localPosition.x += 1; (void)a->position(); }, false},
      {"renamed", [&] { a->name = "A2"; }, false},
  };
  for (const Step& s : steps) {
    const std::uint64_t before = SceneObject::HierarchyVersion();
    s.change();
    EXPECT_EQ(SceneObject::HierarchyVersion() != before, s.changesShape) << s.what;
  }
}

}  // namespace
