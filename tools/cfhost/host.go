package main

import (
	"errors"
	"sync"

	"korvane/cfhost/plugin"
	models "korvane/cfhost/plugin_models"
)

// LoginState is what the emulated host knows about the user's session, and which queries fail.
type LoginState struct {
	API       string            `json:"api"`
	Token     string            `json:"token"`
	User      string            `json:"user"`
	Org       string            `json:"org"`
	OrgGuid   string            `json:"org_guid"`
	Space     string            `json:"space"`
	SpaceGuid string            `json:"space_guid"`
	Version   string            `json:"version"`  // what IsMinCliVersion compares against
	Fail      map[string]string `json:"fail"`     // method name -> error text it answers with
	OldHost   bool              `json:"old_host"` // serve only the four methods of the oldest hosts
	// FreeFormToken answers AccessToken with whatever token there is; otherwise anything but
	// "bearer <JWT>" gets an error reply, as from the host.
	FreeFormToken bool `json:"free_form_token"`
}

// CliRpcCmd serves the host's 30 methods with the host's signatures. The queries a plug-in for this
// project uses answer from the login state; the others answer with empty values.
type CliRpcCmd struct {
	state    *LoginState
	mu       sync.Mutex
	metadata *plugin.PluginMetadata
	calls    []string
}

func (c *CliRpcCmd) record(method string) error {
	c.mu.Lock()
	c.calls = append(c.calls, method)
	c.mu.Unlock()
	if text, ok := c.state.Fail[method]; ok {
		return errors.New(text)
	}
	return nil
}

func (c *CliRpcCmd) storedMetadata() *plugin.PluginMetadata {
	c.mu.Lock()
	defer c.mu.Unlock()
	return c.metadata
}

func (c *CliRpcCmd) SetPluginMetadata(md plugin.PluginMetadata, ret *bool) error {
	if err := c.record("SetPluginMetadata"); err != nil {
		return err
	}
	c.mu.Lock()
	c.metadata = &md
	c.mu.Unlock()
	*ret = true
	return nil
}

func (c *CliRpcCmd) IsMinCliVersion(version string, ret *bool) error {
	if err := c.record("IsMinCliVersion"); err != nil {
		return err
	}
	want, err := parseVersion(version)
	if err != nil {
		return err
	}
	have, err := parseVersion(c.state.Version)
	if err != nil {
		return err
	}
	*ret = !versionLess(have, want)
	return nil
}

func (c *CliRpcCmd) DisableTerminalOutput(_ bool, ret *bool) error {
	if err := c.record("DisableTerminalOutput"); err != nil {
		return err
	}
	*ret = true
	return nil
}

func (c *CliRpcCmd) CallCoreCommand(args []string, ret *bool) error {
	if err := c.record("CallCoreCommand"); err != nil {
		return err
	}
	*ret = false // no core commands in the emulator
	return nil
}

func (c *CliRpcCmd) GetOutputAndReset(_ bool, ret *[]string) error {
	return c.record("GetOutputAndReset")
}

func (c *CliRpcCmd) GetCurrentOrg(_ string, ret *models.Organization) error {
	return c.named("GetCurrentOrg", c.state.OrgGuid, c.state.Org, &ret.Guid, &ret.Name)
}

func (c *CliRpcCmd) GetCurrentSpace(_ string, ret *models.Space) error {
	return c.named("GetCurrentSpace", c.state.SpaceGuid, c.state.Space, &ret.Guid, &ret.Name)
}

// named answers a query for the GUID and name of the target's org or space.
func (c *CliRpcCmd) named(method, guid, name string, retGuid, retName *string) error {
	if err := c.record(method); err != nil {
		return err
	}
	*retGuid, *retName = guid, name
	return nil
}

func (c *CliRpcCmd) text(method, value string, ret *string) error {
	if err := c.record(method); err != nil {
		return err
	}
	*ret = value
	return nil
}

func (c *CliRpcCmd) flag(method string, value bool, ret *bool) error {
	if err := c.record(method); err != nil {
		return err
	}
	*ret = value
	return nil
}

func (c *CliRpcCmd) Username(_ string, ret *string) error {
	return c.text("Username", c.state.User, ret)
}
func (c *CliRpcCmd) ApiEndpoint(_ string, ret *string) error {
	return c.text("ApiEndpoint", c.state.API, ret)
}
func (c *CliRpcCmd) AccessToken(_ string, ret *string) error {
	if err := c.record("AccessToken"); err != nil {
		return err
	}
	if !c.state.FreeFormToken {
		if _, err := parseBearerToken(c.state.Token); err != nil {
			return err
		}
	}
	*ret = c.state.Token
	return nil
}
func (c *CliRpcCmd) UserGuid(_ string, ret *string) error  { return c.text("UserGuid", "", ret) }
func (c *CliRpcCmd) UserEmail(_ string, ret *string) error { return c.text("UserEmail", "", ret) }
func (c *CliRpcCmd) ApiVersion(_ string, ret *string) error {
	return c.text("ApiVersion", "", ret)
}
func (c *CliRpcCmd) DopplerEndpoint(_ string, ret *string) error {
	return c.text("DopplerEndpoint", "", ret)
}
func (c *CliRpcCmd) LoggregatorEndpoint(_ string, ret *string) error {
	return c.text("LoggregatorEndpoint", "", ret)
}
func (c *CliRpcCmd) IsLoggedIn(_ string, ret *bool) error {
	return c.flag("IsLoggedIn", c.state.Token != "", ret)
}
func (c *CliRpcCmd) IsSSLDisabled(_ string, ret *bool) error {
	return c.flag("IsSSLDisabled", false, ret)
}
func (c *CliRpcCmd) HasOrganization(_ string, ret *bool) error {
	return c.flag("HasOrganization", c.state.Org != "", ret)
}
func (c *CliRpcCmd) HasSpace(_ string, ret *bool) error {
	return c.flag("HasSpace", c.state.Space != "" || c.state.SpaceGuid != "", ret)
}
func (c *CliRpcCmd) HasAPIEndpoint(_ string, ret *bool) error {
	return c.flag("HasAPIEndpoint", c.state.API != "", ret)
}

func (c *CliRpcCmd) GetApp(_ string, ret *models.GetAppModel) error     { return c.record("GetApp") }
func (c *CliRpcCmd) GetApps(_ string, ret *[]models.GetAppsModel) error { return c.record("GetApps") }
func (c *CliRpcCmd) GetOrgs(_ string, ret *[]models.GetOrgs_Model) error {
	return c.record("GetOrgs")
}
func (c *CliRpcCmd) GetSpaces(_ string, ret *[]models.GetSpaces_Model) error {
	return c.record("GetSpaces")
}
func (c *CliRpcCmd) GetOrgUsers(_ []string, ret *[]models.GetOrgUsers_Model) error {
	return c.record("GetOrgUsers")
}
func (c *CliRpcCmd) GetSpaceUsers(_ []string, ret *[]models.GetSpaceUsers_Model) error {
	return c.record("GetSpaceUsers")
}
func (c *CliRpcCmd) GetOrg(_ string, ret *models.GetOrg_Model) error     { return c.record("GetOrg") }
func (c *CliRpcCmd) GetSpace(_ string, ret *models.GetSpace_Model) error { return c.record("GetSpace") }
func (c *CliRpcCmd) GetService(_ string, ret *models.GetService_Model) error {
	return c.record("GetService")
}
func (c *CliRpcCmd) GetServices(_ string, ret *[]models.GetServices_Model) error {
	return c.record("GetServices")
}

// OldCliRpcCmd is the service of hosts older than 6.11.2: only metadata and core commands. Asked for
// anything else, net/rpc answers "rpc: can't find method CliRpcCmd.<name>".
type OldCliRpcCmd struct {
	inner *CliRpcCmd
}

func (o *OldCliRpcCmd) SetPluginMetadata(md plugin.PluginMetadata, ret *bool) error {
	return o.inner.SetPluginMetadata(md, ret)
}
func (o *OldCliRpcCmd) DisableTerminalOutput(disable bool, ret *bool) error {
	return o.inner.DisableTerminalOutput(disable, ret)
}
func (o *OldCliRpcCmd) CallCoreCommand(args []string, ret *bool) error {
	return o.inner.CallCoreCommand(args, ret)
}
func (o *OldCliRpcCmd) GetOutputAndReset(reset bool, ret *[]string) error {
	return o.inner.GetOutputAndReset(reset, ret)
}
