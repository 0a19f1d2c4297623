// Base of the skin engine's parts that need the skin context.
#pragma once

class SkinContext;

class SkinComponent {
 public:
  explicit SkinComponent(SkinContext* context) : context(context) {}
  virtual ~SkinComponent() {}

  SkinContext* context;  // not owned
};
