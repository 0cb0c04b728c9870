// The owner classes of the browser's categories, registered in the order
// of the categories by browsercategories_initclass.
#pragma once

void objects_categoryowner_initclass(void);
