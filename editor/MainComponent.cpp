#include "MainComponent.h"

MainComponent::MainComponent() = default;

MainComponent::~MainComponent() = default;
