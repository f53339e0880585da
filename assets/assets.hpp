// Entry points of the asset generator: each writes its group of files into the
// given folder (image/, sound/ or music/ under the programs' folder).
#pragma once
#include <string>

bool AssetsSprites(const std::string& imageDir);    // hero, life icon, enemy, bonus ship, shots
bool AssetsEffects(const std::string& imageDir);    // hit flash, particle sheets
bool AssetsPictures(const std::string& imageDir);   // playfield, overlays, side panel, banners
bool AssetsScreens(const std::string& imageDir);    // title, ranking, endings, logo, launcher, icons
bool AssetsText(const std::string& imageDir);       // bitmap fonts and menu rows
bool AssetsNotice(const std::string& imageDir);     // the ranking's notice of a save that failed
bool AssetsSound(const std::string& soundDir);      // the seven effects (WAV)
bool AssetsMusic(const std::string& musicDir);      // the four tracks (MP3)
int AssetsContactSheet(const std::string& outPng, const std::string& distDir);
