// What the window draws and how it reads the player, without opening a window.
#include <filesystem>
#include <fstream>

#include "app/window_loop.hpp"
#include "support/game_fixture.hpp"
#include "platform/render.hpp"
#include "platform/input_map.hpp"
#include "support/temp_dir.hpp"

namespace {

using bg::Camera;

class RenderSceneTest : public bgtest::GameFixture {};

// The camera with the greatest depth, 5, starts inactive, which leaves the one at depth 2 in
// charge. Of the five renderers one is invisible and one sits on an inactive object, so three are
// drawn: two red boxes and the sphere.
const char* kScene = R"({
  "name": "S",
  "settings": {"materials": {"Red": {"color": [1, 0, 0, 1]},
                             "Glow": {"color": [1, 1, 1, 0.5], "_TintColor": [1, 0.5, 0, 1], "unlit": true}}},
  "objects": [
    {"name": "Main", "tag": "MainCamera", "components": [{"class": "Camera", "fields": {"depth": 0}}]},
    {"name": "Passenger", "active": false, "components": [{"class": "Camera", "fields": {"depth": 5}}]},
    {"name": "Garage", "components": [{"class": "Camera", "fields": {"depth": 2}}]},
    {"name": "A", "position": [1, 2, 3], "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Red"}}]},
    {"name": "B", "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "material": "Red"}}]},
    {"name": "Hidden", "components": [{"class": "MeshRenderer", "fields": {"mesh": "box", "visible": false}}]},
    {"name": "Off", "active": false, "components": [{"class": "MeshRenderer", "fields": {"mesh": "box"}}]},
    {"name": "Lamp", "components": [{"class": "MeshRenderer", "fields": {"mesh": "sphere", "material": "Glow"}}]}
  ]
})";

// The active camera is asked for after each switch without running a frame, so the choice cannot
// wait for an update.
TEST_F(RenderSceneTest, DrawsFromTheActiveCameraOfHighestDepthAndFollowsSwitchesAtOnce) {
  loadScene(kScene);
  EXPECT_EQ(&bg::activeCamera(engine())->object(), &at("/Garage"));
  // With the camera at depth 2 switched off, the one at depth 0 is the last active camera.
  engine().findPath("/Garage")->setActive(false);
  EXPECT_EQ(&bg::activeCamera(engine())->object(), &at("/Main"));
  // Passenger is inactive, so findPath cannot see it; reach it through the roots.
  for (auto& r : engine().roots())
    if (r->name == "Passenger") r->setActive(true);
  EXPECT_EQ(bg::activeCamera(engine())->object().name, "Passenger");
  // Disabling the component counts as much as switching off its object. The camera at depth 2 is
  // still off from before, so the choice falls back to depth 0.
  bg::activeCamera(engine())->setEnabled(false);
  EXPECT_EQ(&bg::activeCamera(engine())->object(), &at("/Main"));
}

// Renderers that share a mesh and shading are gathered into one batch with an instance each, which
// carries its own colour and matrix.
TEST_F(RenderSceneTest, BatchesVisibleCopiesByMeshAndShadingWithTheGlowTint) {
  loadScene(kScene);
  auto batches = bg::collectDrawBatches(engine());
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].mesh, "box");
  EXPECT_FALSE(batches[0].unlit);
  ASSERT_EQ(batches[0].instances.size(), 2u);  // hidden and switched-off boxes are not drawn
  EXPECT_EQ(batches[0].instances[0].color, bg::Color(1, 0, 0, 1));
  // The fourth column of the model matrix holds the translation, here the object's position.
  EXPECT_EQ(glm::vec3(batches[0].instances[0].model[3]), glm::vec3(1, 2, 3));
  EXPECT_EQ(batches[1].mesh, "sphere");
  EXPECT_TRUE(batches[1].unlit);
  // The colour and the tint are multiplied channel by channel: (1, 1, 1, 0.5) times (1, 0.5, 0, 1)
  // gives (1, 0.5, 0, 0.5), so the material's transparency survives.
  EXPECT_EQ(batches[1].instances[0].color, bg::Color(1, 0.5f, 0, 0.5f));

  // A tint changed by the game shows in the next drawing; a renderer made invisible drops out.
  engine().material("Glow")->setColor("_TintColor", bg::Color(1, 235 / 255.0f, 4 / 255.0f, 1));
  at("/A").getComponent<bg::MeshRenderer>()->setVisible(false);
  // Batches are a snapshot of the scene, so they have to be collected again to show the changes.
  batches = bg::collectDrawBatches(engine());
  EXPECT_EQ(batches[0].instances.size(), 1u);
  EXPECT_FLOAT_EQ(batches[1].instances[0].color.g, 235 / 255.0f);
}

// Projects known points through the combined matrix. After the projection w is positive in front
// of the camera and negative behind it, and x / w runs from -1 at the left edge to 1 at the right.
TEST_F(RenderSceneTest, CameraLooksAlongItsForwardAxis) {
  loadScene(kScene);
  bg::Object& cam = at("/Main");
  cam.localPosition = {0, 1, -10};
  cam.setEulerAngles({0, 90, 0});  // turned to face +x
  // The view matrix stands on the right because it has to be applied to the point first, then the
  // projection.
  const glm::mat4 vp = bg::projectionMatrix(*cam.getComponent<Camera>(), 16.0f / 9) * bg::viewMatrix(cam);
  // Ten metres ahead along +x at the camera's own height, so it must land in the middle of the
  // picture.
  const glm::vec4 ahead = vp * glm::vec4(10, 1, -10, 1);
  EXPECT_GT(ahead.w, 0);
  EXPECT_NEAR(ahead.x / ahead.w, 0, 1e-4);
  const glm::vec4 right = vp * glm::vec4(10, 1, -12, 1);  // -z is to the right when facing +x
  EXPECT_GT(right.x / right.w, 0);
  EXPECT_LT((vp * glm::vec4(-10, 1, -10, 1)).w, 0);  // behind the camera
}

// An ad that is not shown gets an empty rectangle, so a width of 0 means there is nothing to draw.
TEST(AdOverlayLayout, PlacesBannerTopRectangleBottomRightAndCloseOnTheInterstitial) {
  bg::AdOverlayState s;
  auto none = bg::layoutAdOverlay(s, 1280, 720);
  EXPECT_EQ(none.topBanner.w, 0);
  EXPECT_EQ(none.interstitial.w, 0);
  s.topBanner = s.rectangle = s.interstitial = true;
  auto l = bg::layoutAdOverlay(s, 1280, 720);
  // Centred along the top: (1280 - 320) / 2 = 480.
  EXPECT_EQ(l.topBanner, (bg::Rect{480, 0, 320, 50}));
  // Set into the bottom right corner: 1280 - 300 = 980 and 720 - 250 = 470.
  EXPECT_EQ(l.rectangle, (bg::Rect{980, 470, 300, 250}));
  EXPECT_EQ(l.interstitial, (bg::Rect{0, 0, 1280, 720}));
  // The close button's corner has to lie on the full-screen ad, or the player could not reach it
  // there.
  EXPECT_TRUE(l.interstitial.contains(l.closeButton.x, l.closeButton.y));
  // Larger screens scale the ads like density-independent pixels; a narrow one clamps them.
  EXPECT_EQ(bg::layoutAdOverlay(s, 2560, 1440).rectangle, (bg::Rect{1960, 940, 600, 500}));
  // The banner's usual 320 would not fit a screen 240 wide, so it is cut to the screen's width.
  EXPECT_EQ(bg::layoutAdOverlay(s, 240, 320).topBanner.w, 240);
}

TEST(DriveInput, DeadZoneCutsTheCentreAndKeepsTheFullRange) {
  struct Case {
    float in, out;
  } cases[] = {{0.1f, 0}, {-0.2f, 0}, {0.6f, 0.5f}, {-0.6f, -0.5f}, {1, 1}, {-1.2f, -1}};
  for (auto c : cases) EXPECT_NEAR(bg::applyDeadZone(c.in, 0.2f), c.out, 1e-5) << c.in;
}

// Passes the same keys frame after frame and follows how the axes approach them; the last argument
// of update is the steering.
TEST(DriveInput, SteeringEasesInAndSpringsBack) {
  bg::DriveAxes a;
  a.update(1 / 60.0f, 1, 1);
  // The throttle climbs by 4 a second, so a single frame of 1/60 s brings it to 4/60.
  EXPECT_EQ(a.vertical(), 4 / 60.0f);
  EXPECT_GT(a.horizontal(), 0);
  EXPECT_LT(a.horizontal(), 0.1f);  // a tapped key only nudges the wheel
  for (int i = 0; i < 30; ++i) a.update(1 / 60.0f, 1, 1);
  EXPECT_FLOAT_EQ(a.horizontal(), 1);  // held for half a second: fully turned
  // Six frames are 0.1 s, in which the wheel falls from 1 to 0.5, a rate of 5 a second.
  for (int i = 0; i < 6; ++i) a.update(1 / 60.0f, 0, 0);
  EXPECT_NEAR(a.horizontal(), 0.5f, 1e-5);  // centring twice as quick
  // A full second is ample to cross from 0.5 through the centre to the other lock, where the value
  // must stop at -1.
  for (int i = 0; i < 60; ++i) a.update(1 / 60.0f, 0, -1);
  EXPECT_FLOAT_EQ(a.horizontal(), -1);
}

// Each touch is judged by where it lies. Those on a control are reported as consumed, so the
// caller can leave them out when it looks for ordinary taps.
TEST(DriveInput, OnScreenControlsWriteTheAxesAndKeepTheirTouches) {
  const bg::TouchLayout l = bg::touchLayout(1280, 720);
  // The first finger is half a radius to the right of the stick's centre, which reads as half
  // steering. The second is one pixel inside the gas pedal.
  std::map<long, bg::PointerState> p{{1, {l.stickX + l.stickRadius * 0.5f, l.stickY}},
                                     {2, {l.gas.x + 1, l.gas.y + 1}},
                                     {3, {640, 100}}};
  auto r = bg::readTouch(l, p);
  EXPECT_NEAR(r.steer, 0.5f, 1e-5);
  EXPECT_EQ(r.throttle, 1);
  EXPECT_EQ(r.consumed, (std::vector<long>{1, 2}));  // the tap in the middle stays a tap
  // The second finger is two radii to the left of the stick's centre, so it neither steers nor
  // pulls the wheel to its limit.
  p = {{4, {l.brake.x + 1, l.brake.y + 1}}, {5, {l.stickX - l.stickRadius * 2, l.stickY}}};
  r = bg::readTouch(l, p);
  EXPECT_EQ(r.throttle, -1);
  EXPECT_EQ(r.steer, 0);  // too far outside the stick
  // The value furthest from zero wins and keeps its sign, so -0.7 beats 0.5.
  EXPECT_EQ(bg::strongest({0.2f, -0.7f, 0.5f}), -0.7f);
}

// Walks through three states of the same home folder: no settings file, a file naming a folder
// that does not exist, and finally the folder in place.
TEST(Screenshots, GoToThePicturesFolderWhenItExistsElseTheDataFolder) {
  bgtest::TempDir home;
  const std::string h = home.str();
  // Writing the settings file below would fail without this folder, since a file stream does not
  // create directories.
  std::filesystem::create_directories(h + "/.config");
  // Cleared so that the setting of the machine running the test cannot sway the result.
  unsetenv("XDG_PICTURES_DIR");
  EXPECT_EQ(bg::screenshotFolder(h, "", h + "/data"), h + "/data");
  // The temporary stream is closed at the end of this statement, so the whole file is on disk
  // before the next line reads it. The comment line in it and the $HOME in the path must both be
  // coped with.
  std::ofstream(h + "/.config/user-dirs.dirs") << "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  EXPECT_EQ(bg::screenshotFolder(h, "", h + "/data"), h + "/data");  // named but missing
  std::filesystem::create_directories(h + "/Bilder");
  EXPECT_EQ(bg::screenshotFolder(h, "", h + "/data"), h + "/Bilder");
}

}  // namespace
