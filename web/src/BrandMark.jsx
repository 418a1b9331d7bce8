import { LOGO_ADDRESS } from './config.js';

export default function BrandMark() {
  return (
    <div className="logo" aria-label="Zelvora">
      <img className="logo-img" src={LOGO_ADDRESS} alt="" />
      <span className="logo-gold">Zel</span>
      <span className="logo-blue">vora</span>
    </div>
  );
}
