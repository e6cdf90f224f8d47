// The draw modes and quality levels of the View menu, for whoever names one without drawing.
#pragma once

enum class RenderMode { Normal, Wireframe, FlatShaded };
enum class QualityLevel { High, Medium, Low, Poor };
