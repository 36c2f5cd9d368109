package main

import (
	"encoding/json"
	"errors"
	"fmt"
	"io/fs"
	"os"
	"path/filepath"
	"runtime"
)

// cfConfigVersion is the only layout of the configuration file the host reads; a file of any other
// version is ignored, as if the user had never logged in.
const cfConfigVersion = 4

// cfConfig is the part of the host's configuration file the emulator uses. The host writes it as
// $CF_HOME/.cf/config.json, or $HOME/.cf/config.json without CF_HOME; keys are matched without
// regard to case, as the host's own decoder does.
type cfConfig struct {
	ConfigVersion      int
	Target             string
	AccessToken        string
	OrganizationFields cfNameAndGUID
	SpaceFields        cfNameAndGUID
	Locale             string
}

type cfNameAndGUID struct {
	GUID string
	Name string
}

// cfConfigPath is where the host keeps its configuration file: under CF_HOME, else under the user's
// home folder, which on Windows the host takes from HOMEDRIVE and HOMEPATH, else USERPROFILE.
func cfConfigPath() (string, error) {
	home := os.Getenv("CF_HOME")
	if home == "" && runtime.GOOS == "windows" {
		home = os.Getenv("HOMEDRIVE") + os.Getenv("HOMEPATH")
	}
	if home == "" {
		var err error
		if home, err = os.UserHomeDir(); err != nil {
			return "", err
		}
	}
	return filepath.Join(home, ".cf", "config.json"), nil
}

// loadCfConfig fills the login state from the host's configuration file. A missing file or one of
// another version leaves the state logged out; a file that cannot be read or decoded is an error.
func loadCfConfig(state *LoginState) error {
	path, err := cfConfigPath()
	if err != nil {
		return err
	}
	data, err := os.ReadFile(path)
	if errors.Is(err, fs.ErrNotExist) {
		return nil
	}
	if err != nil {
		return err
	}
	var config cfConfig
	if err := json.Unmarshal(data, &config); err != nil {
		return fmt.Errorf("%s: %v", path, err)
	}
	if config.ConfigVersion != cfConfigVersion {
		return nil
	}
	state.API = config.Target
	state.Token = config.AccessToken
	state.Org = config.OrganizationFields.Name
	state.OrgGuid = config.OrganizationFields.GUID
	state.Space = config.SpaceFields.Name
	state.SpaceGuid = config.SpaceFields.GUID
	return nil
}
