#pragma once

class TColorBox;

// Adds the colour-universal-design palette (colours people with colour-vision
// deficiencies tell apart) as named items: the nine accent colours unless
// "赤 (CUD)" is already listed, the seven light ones unless "明るいピンク (CUD)"
// is. Calling it twice adds nothing the second time.
void AddCudColors(TColorBox &box, bool bAccent, bool bLight);
