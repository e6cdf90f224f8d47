// The draw modes and quality levels of the View menu, for whoever names one without drawing.
#pragma once

enum RenderMode { Normal = 1, Wireframe = 2, FlatShaded = 3 };
enum QualityLevel { High = 0, Medium = 1, Low = 2, Poor = 3 };
