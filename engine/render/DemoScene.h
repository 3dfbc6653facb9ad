#pragma once
// The scene the app shows until the game is there: ground, blocks of every look, a glass pane,
// a fire, a camera.
namespace qorm {
class Scene;
void BuildDemoScene(Scene& scene);
}  // namespace qorm
