// Scene objects: transforms through parents, showing and hiding subtrees, deferred and timed
// destroys, component removal, scene reload, and weak references across slot reuse.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/Behaviour.h"
#include "platform/engine/GameObject.h"
#include "platform/engine/Object.h"
#include "platform/engine/Scene.h"
#include "platform/engine/Time.h"
#include "platform/physics/Collider2D.h"
#include "support/EngineFixture.h"

namespace {

// Drives a scene one frame at a time and checks which objects still exist, where they sit and
// which lifecycle calls they received. Probes write disable and destroy calls to the fixture's
// shared list, which tests clear just before the frame under test, so that setup calls don't blur
// exact comparisons. Calls such as Destroy and Reload only take effect during a later Step, so
// weak references are taken beforehand and tested on both sides of it. Raw pointers to destroyed
// objects are not followed afterwards; the references answer for them.
constexpr float kTol = 1e-4f;

void ExpectNear(eng::Vec3 got, eng::Vec3 want, const char* what) {
    EXPECT_NEAR(got.x, want.x, kTol) << what;
    EXPECT_NEAR(got.y, want.y, kTol) << what;
    EXPECT_NEAR(got.z, want.z, kTol) << what;
}

// Counts lifecycle calls per name and writes the disable/destroy ones in order.
class Probe : public eng::Behaviour {
  public:
    // The list is borrowed, not owned, so it must outlive the probe: OnDisable and OnDestroy still
    // write to it while the object is being torn down.
    Probe(std::string probeName, std::vector<std::string>* out) : _name(std::move(probeName)), _out(out) {}
    int enables = 0, disables = 0, destroys = 0, updates = 0;
    // Off by default so that the list holds only disable and destroy entries, which lets tests
    // compare its whole contents or its size.
    bool logLate = false;
    void OnEnable() override { ++enables; }
    void Update() override { ++updates; }
    void LateUpdate() override {
        if (logLate) _out->push_back(_name + ".LateUpdate");
    }
    void OnDisable() override {
        ++disables;
        _out->push_back(_name + ".OnDisable");
    }
    void OnDestroy() override {
        ++destroys;
        _out->push_back(_name + ".OnDestroy");
    }

  private:
    std::string _name;
    std::vector<std::string>* _out;
};

// Destroys its target from Update, twice, and notes that the target still exists right after.
class Killer : public eng::Behaviour {
  public:
    // A weak reference, so Update can tell on later frames that the target has gone instead of
    // following a stale pointer.
    eng::Ref<eng::GameObject> target;
    bool markedButAlive = false;
    void Update() override {
        // Covers the frames before a test assigns a target as well as those after the target is
        // gone. Returning here also leaves markedButAlive as the last live frame set it.
        if (!target) return;
        eng::Destroy(target.Get());
        eng::Destroy(target.Get());
        // Reads the reference first, because PendingDestroy may only be asked of an object that
        // still exists.
        markedButAlive = bool(target) && target->PendingDestroy();
    }
};

// Gives the first match, or v.size() when there is none. A missing entry therefore sorts after
// every present one, so an order check alone would accept a missing second entry; pair it with
// CountOf.
size_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    for (size_t i = 0; i < v.size(); ++i)
        if (v[i] == s) return i;
    return v.size();
}

int CountOf(const std::vector<std::string>& v, const std::string& s) {
    int n = 0;
    // The comparison yields 0 or 1, so the sum is the number of matches.
    for (const auto& x : v) n += x == s;
    return n;
}

using SceneTransformTest = EngineFixture;

TEST_F(SceneTransformTest, WorldValuesComposeThroughTwoParents) {
    auto& scene = GetScene();
    eng::GameObject* grand = scene.CreateObject("grand");
    grand->SetPosition({10, 0, 0});
    grand->SetRotation(90);
    grand->SetLocalScale({2, 2, 1});
    eng::GameObject* parent = scene.CreateObject("parent", grand);
    parent->SetLocalPosition({1, 0, 0});
    eng::GameObject* child = scene.CreateObject("child", parent);
    child->SetLocalPosition({0, 1, 0});
    child->SetLocalRotation(30);
    // Half scale undoes the grandparent's 2: 2 * 1 * 0.5 = 1, the lossy scale expected below.
    child->SetLocalScale({0.5f, 0.5f, 1});

    // (1,0) scaled by 2 and turned a quarter: two units up from the grandparent.
    ExpectNear(parent->Position(), {10, 2, 0}, "parent");
    EXPECT_NEAR(parent->Rotation(), 90, kTol);
    // (0,1) scaled by 2 and turned a quarter: two units left of the parent.
    ExpectNear(child->Position(), {8, 2, 0}, "child");
    // Rotations add down the chain: 90 from the grandparent, 0 from the parent, 30 of its own.
    EXPECT_NEAR(child->Rotation(), 120, kTol);
    ExpectNear(child->LossyScale(), {1, 1, 1}, "child scale");

    // Setting world values writes the local ones that produce them.
    child->SetPosition({5, 5, 0});
    ExpectNear(child->Position(), {5, 5, 0}, "child after SetPosition");
    // The parent stands at (10, 2), so the world offset is (-5, 3). Turning it back by 90 degrees
    // gives (3, 5), and dividing by the scale of 2 gives (1.5, 2.5).
    ExpectNear(child->LocalPosition(), {1.5f, 2.5f, 0}, "child local");
    child->SetRotation(45);
    // 45 in the world less the 90 inherited from above leaves -45.
    EXPECT_NEAR(child->LocalRotation(), -45, kTol);
    // On the way out (3, -2) is scaled to (6, -4), turned to (4, 6) and moved by (10, 2) to (14,
    // 8); the inverse must undo those steps in reverse order.
    ExpectNear(parent->InverseTransformPoint(parent->TransformPoint({3, -2, 0})), {3, -2, 0}, "round trip");

    // Moving the grandparent carries both.
    grand->Translate({0, 3, 0});
    // The step of 3 goes along the world's y axis at its full length, although the grandparent
    // itself is turned by 90 and scaled by 2.
    ExpectNear(parent->Position(), {10, 5, 0}, "parent moved");
    ExpectNear(child->Position(), {5, 8, 0}, "child moved");
}

TEST_F(SceneTransformTest, SetParentKeepsWorldPlacementUnlessAsked) {
    auto& scene = GetScene();
    eng::GameObject* a = scene.CreateObject("a");
    a->SetPosition({10, 0, 0});
    a->SetRotation(90);
    a->SetLocalScale({2, 2, 1});
    eng::GameObject* b = scene.CreateObject("b");
    b->SetPosition({-3, 4, 0});
    b->SetRotation(-90);
    eng::GameObject* item = scene.CreateObject("item", a);
    item->SetLocalPosition({0, 1, 0});
    item->SetLocalRotation(30);
    const eng::Vec3 world = item->Position(); // (8, 2)

    // With no second argument the world placement is kept, so the local values have to be
    // rewritten against b, which has a different position, turn and scale from a.
    item->SetParent(b);
    EXPECT_EQ(item->Parent(), b);
    ExpectNear(item->Position(), world, "under b");
    // 90 from a plus the item's own 30; b's turn of -90 must be cancelled in the new local
    // rotation.
    EXPECT_NEAR(item->Rotation(), 120, kTol);
    EXPECT_EQ(a->ChildCount(), 0u);
    EXPECT_EQ(b->ChildCount(), 1u);

    item->SetParent(nullptr);
    ExpectNear(item->Position(), world, "at the root");
    ExpectNear(item->LocalPosition(), world, "root local is world");
    EXPECT_NEAR(item->Rotation(), 120, kTol);

    // Keeping the local values instead moves it with its new parent.
    item->SetLocalPosition({1, 0, 0});
    item->SetParent(a, false);
    ExpectNear(item->LocalPosition(), {1, 0, 0}, "local kept");
    // Local (1, 0) doubled and turned a quarter by a is (0, 2), added to a's position (10, 0).
    ExpectNear(item->Position(), {10, 2, 0}, "placed by a");

    // A cycle is refused and changes nothing.
    a->SetParent(item);
    // The item is a's child at this point, so accepting it as a's parent would close a loop that
    // has no root.
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_EQ(item->Parent(), a);
}

using SceneActiveTest = EngineFixture;

TEST_F(SceneActiveTest, HidingASubtreeAndShowingItAgain) {
    auto& scene = GetScene();
    eng::GameObject* root = scene.CreateObject("root");
    eng::GameObject* mid = scene.CreateObject("mid", root);
    eng::GameObject* leaf = scene.CreateObject("leaf", mid);
    eng::GameObject* shut = scene.CreateObject("shut", mid); // hidden by itself
    auto* midProbe = mid->AddComponent<Probe>("mid", &calls);
    auto* leafProbe = leaf->AddComponent<Probe>("leaf", &calls);
    auto* shutProbe = shut->AddComponent<Probe>("shut", &calls);
    // Hidden after its probe was added, so the probe has already had one OnEnable and now gets its
    // one OnDisable. The later counts build on that.
    shut->SetActive(false);
    Step();
    ASSERT_EQ(shutProbe->disables, 1);

    root->SetActive(false);
    for (eng::GameObject* g : {root, mid, leaf, shut}) EXPECT_FALSE(g->ActiveInHierarchy()) << g->name;
    // ActiveSelf is the object's own flag and is untouched by hiding an ancestor;
    // ActiveInHierarchy also takes the ancestors into account. Keeping the two apart is what lets
    // showing the root restore the right children.
    EXPECT_TRUE(mid->ActiveSelf());
    EXPECT_TRUE(leaf->ActiveSelf());
    EXPECT_EQ(midProbe->disables, 1);
    EXPECT_EQ(leafProbe->disables, 1);
    EXPECT_EQ(shutProbe->disables, 1) << "already off: no second OnDisable";
    const int updates = leafProbe->updates;
    Step(3);
    EXPECT_EQ(leafProbe->updates, updates) << "hidden behaviours do not update";

    root->SetActive(true);
    EXPECT_TRUE(mid->ActiveInHierarchy());
    EXPECT_TRUE(leaf->ActiveInHierarchy());
    EXPECT_FALSE(shut->ActiveInHierarchy()) << "a child hidden by itself stays hidden";
    // One OnEnable came from AddComponent on a visible object, the second from showing the root
    // again.
    EXPECT_EQ(midProbe->enables, 2);
    EXPECT_EQ(leafProbe->enables, 2);
    EXPECT_EQ(shutProbe->enables, 1);
    Step();
    EXPECT_EQ(leafProbe->updates, updates + 1);

    // Setting the same state again is not a change.
    root->SetActive(true);
    mid->SetActive(true);
    // Still 2: OnEnable follows a change of visibility, not the call to SetActive.
    EXPECT_EQ(midProbe->enables, 2);

    // Reparenting a visible child under a hidden object hides it.
    eng::GameObject* hiddenHome = scene.CreateObject("hiddenHome");
    hiddenHome->SetActive(false);
    leaf->SetParent(hiddenHome);
    EXPECT_FALSE(leaf->ActiveInHierarchy());
    // The first OnDisable came from hiding the root, the second from the move alone, with no
    // SetActive call on the leaf.
    EXPECT_EQ(leafProbe->disables, 2);
}

using SceneDestroyTest = EngineFixture;

TEST_F(SceneDestroyTest, DestroyIsDeferredToTheEndOfTheFrameAndTakesChildren) {
    auto& scene = GetScene();
    eng::GameObject* parent = scene.CreateObject("parent");
    eng::GameObject* child = scene.CreateObject("child", parent);
    eng::GameObject* grandchild = scene.CreateObject("grandchild", child);
    auto* parentProbe = parent->AddComponent<Probe>("parent", &calls);
    // Only the parent logs LateUpdate, so its entry can be looked for at the very front of the
    // list.
    parentProbe->logLate = true;
    child->AddComponent<Probe>("child", &calls);
    grandchild->AddComponent<Probe>("grandchild", &calls);
    eng::GameObject* other = scene.CreateObject("other");
    auto* killer = other->AddComponent<Killer>();
    // The killer has no target yet, so this frame just gets everything started.
    Step();

    eng::Ref<eng::GameObject> parentRef(parent), childRef(child), grandRef(grandchild), otherRef(other);
    eng::Ref<eng::Component> probeRef(parentProbe);
    killer->target = parentRef;
    calls.clear();
    // The killer marks the parent during Update, the parent still gets its LateUpdate, and the
    // whole subtree is removed at the end of the same frame.
    Step();
    EXPECT_TRUE(killer->markedButAlive) << "Destroy only marks";
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(grandRef);
    EXPECT_FALSE(probeRef);
    EXPECT_TRUE(otherRef);
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "parent.LateUpdate") << "a marked object lives out its frame";
    for (const char* n : {"parent", "child", "grandchild"}) {
        const std::string name(n);
        EXPECT_EQ(CountOf(calls, name + ".OnDisable"), 1) << name;
        EXPECT_EQ(CountOf(calls, name + ".OnDestroy"), 1) << name;
        // Means something only together with the two counts above, since IndexOf answers with the
        // list's size for a missing entry.
        EXPECT_LT(IndexOf(calls, name + ".OnDisable"), IndexOf(calls, name + ".OnDestroy")) << name;
    }
    EXPECT_EQ(scene.Find("child"), nullptr);
    // Only the killer's own object is left; the three of the subtree no longer count.
    EXPECT_EQ(scene.ObjectCount(), 1u);

    // Destroying what is already gone, or nothing, is harmless.
    scene.Destroy(static_cast<eng::GameObject*>(nullptr));
    Step();
    EXPECT_TRUE(otherRef);
}

// A parent and its child destroyed in the same frame, in either order, each go once.
class SceneDestroyOrderTest : public EngineFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(SceneDestroyOrderTest, ParentAndChildInOneFrameGoOnce) {
    auto& scene = GetScene();
    eng::GameObject* parent = scene.CreateObject("parent");
    eng::GameObject* child = scene.CreateObject("child", parent);
    parent->AddComponent<Probe>("parent", &calls);
    child->AddComponent<Probe>("child", &calls);
    Step();
    if (GetParam()) {
        scene.Destroy(child);
        scene.Destroy(parent);
    } else {
        scene.Destroy(parent);
        scene.Destroy(child);
    }
    // A repeated mark in both variants, on top of the one the child also gets through its parent.
    scene.Destroy(child);
    Step();
    EXPECT_EQ(CountOf(calls, "parent.OnDestroy"), 1);
    EXPECT_EQ(CountOf(calls, "child.OnDestroy"), 1);
    EXPECT_EQ(CountOf(calls, "child.OnDisable"), 1);
    EXPECT_EQ(scene.ObjectCount(), 0u);
    Step();
    // One OnDisable and one OnDestroy for each of the two objects. The extra frame shows that no
    // leftover mark fires again.
    EXPECT_EQ(calls.size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(, SceneDestroyOrderTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ChildFirst" : "ParentFirst"; });

TEST_F(SceneDestroyTest, DelayedDestroyRunsOnScaledGameTime) {
    auto& scene = GetScene();
    Step(7); // not at time zero
    eng::Ref<eng::GameObject> soon(scene.CreateObject("soon"));
    eng::Ref<eng::GameObject> paused(scene.CreateObject("paused"));
    // At 60 frames a second half a second is 30 frames: 29 below, then the one that reaches it.
    scene.Destroy(soon.Get(), 0.5f);
    Step(29);
    EXPECT_TRUE(soon) << "29 frames are less than half a second";
    Step();
    EXPECT_FALSE(soon) << "gone on the frame whose game time reaches the delay";

    scene.Destroy(paused.Get(), 0.25f);
    eng::Time::SetTimeScale(0);
    Step(120);
    EXPECT_TRUE(paused) << "no game time passes while paused";
    eng::Time::SetTimeScale(1);
    // The 120 paused frames add nothing to the 0.25 s, so the full 15 frames are still to run: 14
    // here and one more.
    Step(14);
    EXPECT_TRUE(paused);
    Step();
    EXPECT_FALSE(paused);

    // Game time now lags the wall clock by the pause; the delay still counts game time.
    eng::Ref<eng::GameObject> afterPause(scene.CreateObject("afterPause"));
    scene.Destroy(afterPause.Get(), 0.5f);
    Step(29);
    EXPECT_TRUE(afterPause);
    Step();
    EXPECT_FALSE(afterPause);

    // A delayed destroy of something already gone is harmless.
    eng::GameObject* twice = scene.CreateObject("twice");
    eng::Ref<eng::GameObject> twiceRef(twice);
    scene.Destroy(twice, 0.1f);
    // The immediate destroy wins and the object goes at the end of the next frame. The 0.1 s
    // request falls due about six frames in, well within the 20 stepped, and finds nothing to act
    // on.
    scene.Destroy(twice);
    Step(20);
    EXPECT_FALSE(twiceRef);
}

TEST_F(SceneDestroyTest, DestroyingAComponentRemovesOnlyIt) {
    auto& scene = GetScene();
    eng::GameObject* obj = scene.CreateObject("obj");
    auto* gone = obj->AddComponent<Probe>("gone", &calls);
    auto* kept = obj->AddComponent<Probe>("kept", &calls);
    auto* box = obj->AddComponent<eng::BoxCollider2D>();
    Step();
    eng::Ref<eng::Component> goneRef(gone), keptRef(kept), boxRef(box);
    eng::Ref<eng::GameObject> objRef(obj);
    // Both probes sit on the same object and have run the same frames, so this count also serves
    // as the baseline for the one that stays.
    const int goneUpdates = gone->updates;

    scene.Destroy(gone);
    scene.Destroy(gone); // twice is harmless
    EXPECT_TRUE(goneRef);
    calls.clear();
    Step();
    EXPECT_FALSE(goneRef);
    EXPECT_TRUE(keptRef);
    EXPECT_TRUE(boxRef);
    EXPECT_TRUE(objRef);
    // The kept probe and the box.
    EXPECT_EQ(obj->Components().size(), 2u);
    EXPECT_EQ(calls, (std::vector<std::string>{"gone.OnDisable", "gone.OnDestroy"}));
    Step(3);
    // One frame for the removal and three more after it.
    EXPECT_EQ(kept->updates, goneUpdates + 4) << "the sibling keeps running";

    scene.Destroy(box);
    Step();
    EXPECT_FALSE(boxRef);
    EXPECT_EQ(obj->GetComponent<eng::BoxCollider2D>(), nullptr);
    // The removed probe was added first, so the lookup by type must now pass on to its sibling.
    EXPECT_EQ(obj->GetComponent<Probe>(), kept);
}

// The builder makes the level; a reload rebuilds it and leaves objects marked to stay.
class Level : public eng::Behaviour {
  public:
    // Static because a reload replaces the instances; the totals have to span the old block and
    // the new one. They also outlast a test, so the test resets them before building.
    static inline int started = 0, destroyed = 0;
    void Start() override { ++started; }
    void OnDestroy() override { ++destroyed; }
};

using SceneReloadTest = EngineFixture;

TEST_F(SceneReloadTest, ReloadRebuildsAllButKeptObjects) {
    auto& scene = GetScene();
    Level::started = Level::destroyed = 0;
    int builds = 0;
    scene.SetBuilder([&builds](eng::Scene& s) {
        ++builds;
        eng::GameObject* level = s.CreateObject("level");
        s.CreateObject("block", level)->AddComponent<Level>();
    });
    scene.Build();
    // Made outside the builder, so a rebuild would not bring it back: finding it after the reload
    // means it was really kept.
    eng::GameObject* music = scene.CreateObject("music");
    eng::GameObject* track = scene.CreateObject("track", music);
    auto* musicProbe = track->AddComponent<Probe>("music", &calls);
    // Called on the child on purpose. The mark has to reach the root, or the reload would take
    // music away and its child with it.
    track->DontDestroyOnLoad(); // marks its root
    EXPECT_TRUE(music->KeptOnLoad());
    Step();
    ASSERT_EQ(Level::started, 1);

    eng::Ref<eng::GameObject> oldLevel(scene.Find("level")), oldBlock(scene.Find("block"));
    eng::Ref<eng::GameObject> musicRef(music), trackRef(track);
    scene.Reload();
    EXPECT_TRUE(oldLevel) << "reload happens at the end of the frame";
    Step();
    // One run from Build and one from the reload, so setting the builder runs nothing by itself.
    EXPECT_EQ(builds, 2);
    EXPECT_FALSE(oldLevel);
    EXPECT_FALSE(oldBlock);
    EXPECT_EQ(Level::destroyed, 1);
    EXPECT_TRUE(musicRef);
    EXPECT_TRUE(trackRef);
    EXPECT_EQ(musicProbe->destroys, 0);
    EXPECT_EQ(music->FindChild("track"), track);

    eng::GameObject* newLevel = scene.Find("level");
    ASSERT_NE(newLevel, nullptr);
    // Compares identities, not names: the new object answers to the same name and might even
    // occupy the old one's slot.
    EXPECT_FALSE(eng::Ref<eng::GameObject>(newLevel) == oldLevel);
    // The kept music and the rebuilt level; track and block are children and do not count as
    // roots.
    EXPECT_EQ(scene.RootCount(), 2u);
    Step();
    EXPECT_EQ(Level::started, 2) << "the rebuilt level starts in the next frame";
}

using SceneRefTest = EngineFixture;

TEST_F(SceneRefTest, RefToDestroyedObjectStaysFalseWhenItsSlotIsReused) {
    auto& scene = GetScene();
    eng::GameObject* first = scene.CreateObject("first");
    auto* probe = first->AddComponent<Probe>("first", &calls);
    // Read now, because the object can't be asked once it has been destroyed.
    const uint32_t slot = first->SlotIndex();
    eng::Ref<eng::GameObject> firstRef(first);
    eng::Ref<Probe> probeRef(probe);
    EXPECT_EQ(firstRef.Get(), first);
    scene.Destroy(first);
    Step();
    ASSERT_FALSE(firstRef);

    // Make objects until one lands in the freed slot.
    eng::GameObject* reuse = nullptr;
    // The objects stay alive, so each takes a different slot and the search moves on. No order of
    // reuse is assumed, only that the freed slot comes up within 64 tries.
    for (int i = 0; i < 64 && !reuse; ++i) {
        eng::GameObject* g = scene.CreateObject("new" + std::to_string(i));
        if (g->SlotIndex() == slot) reuse = g;
    }
    // Stops the test here if no slot was reused, since the checks below would then prove nothing
    // about reuse.
    ASSERT_NE(reuse, nullptr) << "the freed slot was never reused";
    EXPECT_FALSE(firstRef) << "a newer object in the same slot is not the old one";
    EXPECT_EQ(firstRef.Get(), nullptr);
    // The component went with its object, so a reference to it must turn false as well.
    EXPECT_FALSE(probeRef);
    eng::Ref<eng::GameObject> reuseRef(reuse);
    EXPECT_TRUE(reuseRef);
    // Both references name the same slot, so equality has to rest on more than the slot index.
    EXPECT_FALSE(reuseRef == firstRef);
    EXPECT_FALSE(eng::Ref<eng::GameObject>());
    EXPECT_FALSE(eng::Ref<eng::GameObject>(nullptr));
}

} // namespace
