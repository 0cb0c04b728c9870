// The inspector's idea of a changed or frozen attribute, for the object
// box's "Changed Attributes to Arguments" transform.
#pragma once

// Installs it in the model's transforms.
void object_transforms_fill_seams();
