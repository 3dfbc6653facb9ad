#pragma once
// A showcase of every block look: ground, blocks, a glass pane, a fire, a camera (for reviewing
// the looks; the look tests draw it). Main thread only.
namespace qorm {
class Scene;
void BuildDemoScene(Scene& scene);
}  // namespace qorm
