import { StrictMode, useEffect } from 'react';
import { createRoot } from 'react-dom/client';
import App from './App.jsx';
import { applyStartRule } from './startRule.js';
import './styles.css';

// Tells the program that the page came up: it loads a page that never says so again.
function StartedSign() {
  useEffect(() => {
    window.webkit?.messageHandlers?.zelvoraShell?.postMessage('started');
  }, []);
  return null;
}

applyStartRule(window.location);
createRoot(document.getElementById('root')).render(
  <StrictMode>
    <App />
    <StartedSign />
  </StrictMode>,
);
