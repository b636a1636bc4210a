#pragma once
// What the mediation SDK tells about an ad it showed or paid for.
#include <string>

namespace eng::sdk {

struct AdInfo {
  std::string network_name;        // the network that filled the ad
  std::string ad_unit_identifier;  // the mediation unit
  std::string ad_format;           // "INTER", "REWARDED", "BANNER", "MREC", "APPOPEN"
  double revenue = 0;              // in US dollars
};

}  // namespace eng::sdk
